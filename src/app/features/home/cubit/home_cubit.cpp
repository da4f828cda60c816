/*
 * Runs a chat from the typed prompt to the saved answer. createChat() gathers attachments,
 * snippets and the captured application into an Exchange; processUnifiedChatWithOriginalQuery()
 * then shows a loading message, awaits the gateway and has finishExchange() put the outcome in its
 * place. The result is stored on the device and, when there is an answer, in the cloud.
 * m_chatGeneration tells whether the chat on screen is still the one a prompt was sent in, so code
 * that replaces the chat must raise it. This holder can go during an await, so its members are
 * used again only after a check of the QPointer.
 */
#include "features/home/cubit/home_cubit.h"

#include "core/exceptions/general_exception.h"
#include "core/exceptions/supabase_chat_error.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/helpers/uuid_generator.h"
#include "core/services/chat_history/chat_history_service.h"
#include "core/services/cloud/cloud_attachment_manager.h"
#include "core/services/cloud/cloud_history_service.h"
#include "core/services/file_parser/universal_file_parser_service.h"
#include "data/local/saved_messages_storage_service.h"
#include "data/models/chat_history.h"
#include "data/models/processed_attachment.h"
#include "data/services/attachment_display_service.h"
#include "data/services/open_router_service.h"
#include "features/home/cubit/app_screenshot_store.h"

#include "platform/time/clock.h"

#include <QJsonArray>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <initializer_list>

// One prompt and its answer. The sending coroutine and m_exchange share it, so it stays valid for
// the coroutine after a newer prompt has taken over m_exchange or the holder has gone.
struct HomeCubit::Exchange {
    QString chatId;
    // The value of m_chatGeneration when the prompt was sent; finishExchange() compares the two to
    // learn whether the chat on screen was replaced.
    quint64 generation = 0;
    /// The chat's messages up to the user message, as the preparation published them.
    QList<UnifiedChatMessageModel> messages;
    // Id of the loading message, by which finishExchange() finds the place for the outcome.
    QString loadingId;
    /// The pending slot: what the cloud save stores once the answer is in.
    std::optional<UnifiedChatMessageModel> pendingUserMessage;
    // Local paths of the user message's attachments, sent along with the user row of the cloud
    // save.
    QStringList pendingFiles;
    /// Screenshot files that only this exchange needs.
    QStringList screenshotPaths;
    // cancelCurrentRequest() cancels it; the coroutine looks at it again once the gateway call has
    // ended.
    HttpCancelToken cancelToken;
    /// What the request was sent with, as the cloud save records it.
    std::optional<OpenRouterModelModel> model;
    std::optional<QString> systemPrompt;
    AIModelParameters parameters;
};

namespace {

// The search is case-sensitive and matches inside words. Callers lower the text first and pass
// lower-case words.
bool containsAnyOf(const QString& text, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(),
                       [&text](const char* word) { return text.contains(QLatin1String(word)); });
}

// What the chat says of a failed exchange, by the kind of failure the gateway client reports; the gateway's
// own words (its error bodies, a server's description of a failure) go to the log only.
QString exchangeFailureSentence(QString failure) {
    // The prefix has to go first, because the checks below compare the whole text or its start.
    // "Exception: OpenRouter API error (429)" becomes "OpenRouter API error (429)" and ends at the
    // sentence for a busy model.
    const QLatin1String raised("Exception: ");
    if (failure.startsWith(raised)) {
        failure.remove(0, raised.size());
    }
    if (failure == OpenRouterServiceSettings::missingKeyText()) {
        // Our own text, which says how to set the key.
        return failure;
    }
    // Tested before the general network case, which has the same prefix and would otherwise tell
    // the user to check the connection.
    if (failure.startsWith(QLatin1String("Network error: ")) &&
        failure.contains(QLatin1String(" is larger than "))) {
        return QStringLiteral(
            "The model's answer was larger than this app accepts. Please try again or choose "
            "another model.");
    }
    if (failure.startsWith(QLatin1String("Network error: "))) {
        return QStringLiteral(
            "The AI service could not be reached or did not answer in time. Please check your internet "
            "connection and try again.");
    }
    static const QRegularExpression statusError(QStringLiteral("^OpenRouter API error \\((\\d+)\\)"));
    const QRegularExpressionMatch status = statusError.match(failure);
    // Without a status code the failure did not come as an API error, for example when a
    // completion had no choices.
    if (!status.hasMatch()) {
        return QStringLiteral("The model sent no answer that could be read. Please try again.");
    }
    const int code = status.captured(1).toInt();
    if (code == 401 || code == 403) {
        return QStringLiteral("The AI service did not accept this app's key. Please check the gateway key.");
    }
    if (code == 402) {
        return QStringLiteral("The AI service account has no credit left for this request.");
    }
    if (code == 404) {
        return QStringLiteral("This model is not available at the moment. Please choose another model.");
    }
    // 504 has to be caught here, before the test for 500 and above turns it into a general service
    // problem.
    if (code == 408 || code == 504) {
        return QStringLiteral("The model took too long to answer. Please try again.");
    }
    if (code == 413) {
        return QStringLiteral(
            "The message is too large for this model. Please shorten it or remove attachments.");
    }
    if (code == 429) {
        return QStringLiteral("The model is busy right now. Please wait a moment and try again.");
    }
    if (code >= 500) {
        return QStringLiteral("The AI service had a problem and could not answer. Please try again.");
    }
    // Reached by codes without a sentence of their own, such as 400 or 422.
    return QStringLiteral("The model could not take this request. Please try again or choose another model.");
}

QList<UnifiedChatMessageModel> withoutLoadingMessages(QList<UnifiedChatMessageModel> messages) {
    messages.removeIf([](const UnifiedChatMessageModel& message) { return message.isLoading; });
    return messages;
}

bool anyHasAttachments(const QList<UnifiedChatMessageModel>& messages) {
    return std::any_of(messages.begin(), messages.end(),
                       [](const UnifiedChatMessageModel& message) { return message.hasAttachments; });
}

// The provider part of a model id ("openai" of "openai/gpt-4o"); the whole id when it has no "/".
std::optional<QString> providerOf(const std::optional<QString>& modelId) {
    if (!modelId) {
        return std::nullopt;
    }
    return modelId->section(u'/', 0, 0);
}

// Temperature, token limit, top_p and the penalties are written on each call. top_k and seed get a
// key only when they were set, so a reader can tell "not set" from a number.
QJsonObject sentParametersMetadata(const AIModelParameters& parameters) {
    QJsonObject metadata{
        {QStringLiteral("temperature"), parameters.temperature},
        {QStringLiteral("max_tokens"), parameters.maxTokens},
        {QStringLiteral("top_p"), parameters.topP},
        {QStringLiteral("frequency_penalty"), parameters.frequencyPenalty},
        {QStringLiteral("presence_penalty"), parameters.presencePenalty},
    };
    if (parameters.topK) {
        metadata.insert(QStringLiteral("top_k"), *parameters.topK);
    }
    if (parameters.seed) {
        metadata.insert(QStringLiteral("seed"), *parameters.seed);
    }
    return metadata;
}

// Gives an empty object when the gateway reported no usage, and leaves out single counts it did
// not report instead of writing 0.
QJsonObject usageMetadata(const std::optional<OpenRouterUsageModel>& usage) {
    QJsonObject metadata;
    if (!usage) {
        return metadata;
    }
    if (usage->promptTokens) {
        metadata.insert(QStringLiteral("prompt_tokens"), *usage->promptTokens);
    }
    if (usage->completionTokens) {
        metadata.insert(QStringLiteral("completion_tokens"), *usage->completionTokens);
    }
    if (usage->totalTokens) {
        metadata.insert(QStringLiteral("total_tokens"), *usage->totalTokens);
    }
    return metadata;
}

// The metadata of a chat's first copy on the device.
QJsonObject newLocalChatMetadata(const QList<UnifiedChatMessageModel>& messages, const QJsonObject& extra) {
    // extra is copied first, so the values computed below win if it holds the same keys.
    QJsonObject metadata = extra;
    metadata.insert(QStringLiteral("messageCount"), messages.size());
    metadata.insert(QStringLiteral("hasAttachments"), anyHasAttachments(messages));
    metadata.insert(QStringLiteral("isPrivateByDefault"), true);
    return metadata;
}

// What a copy written at clearing adds to a new chat's metadata, and to an existing chat's.
QJsonObject clearingMetadata(const QString& clearedAt, std::optional<qsizetype> finalMessageCount) {
    // The count also selects the kind of copy: without it the metadata is for a chat stored for
    // the first time, with it for one that is stored already. A count of 5 gives finalMessageCount
    // 5 and no createdFromClearOperation.
    QJsonObject metadata;
    if (!finalMessageCount) {
        metadata.insert(QStringLiteral("createdFromClearOperation"), true);
    }
    metadata.insert(QStringLiteral("savedBeforeClearing"), true);
    metadata.insert(QStringLiteral("clearedAt"), clearedAt);
    if (finalMessageCount) {
        metadata.insert(QStringLiteral("finalMessageCount"), *finalMessageCount);
    }
    return metadata;
}

QJsonObject userMessageMetadata(const QString& typed, const QString& prompt) {
    QJsonObject metadata;
    metadata.insert(QStringLiteral("original_message"), typed);
    // The prompt differs from the typed text only when the text of attached files was worked into
    // it.
    metadata.insert(QStringLiteral("has_file_context"), prompt != typed);
    return metadata;
}

QJsonObject loadedFromHistoryMetadata(const QString& loadedAt) {
    QJsonObject metadata;
    metadata.insert(QStringLiteral("loadedFromHistory"), true);
    metadata.insert(QStringLiteral("loadedAt"), loadedAt);
    return metadata;
}

}  // namespace

// The screenshot store reads m_services and not the parameter, which has been moved from by then,
// so m_services has to stay declared before m_screenshots. An empty folder setting selects the
// default folder.
HomeCubit::HomeCubit(Services services, QObject* parent)
    : Cubit<HomeState>(HomeState{}, parent),
      m_services(std::move(services)),
      m_screenshots(std::make_unique<AppScreenshotStore>(m_services.screenshotFolder.isEmpty()
                                                             ? AppScreenshotStore::defaultFolder()
                                                             : m_services.screenshotFolder)),
      m_fileParser(std::make_shared<const UniversalFileParserService>()) {
    // Connected before any view, so the turn is known when the views hear of the state.
    connect(this, &CubitBase::stateChanged, this, [this] {
        const bool inError = state().status == ZunoStatus::error;
        // The turn is given back only on the step from another status into error. Further emits
        // while the status stays at error leave a taken turn taken.
        if (inError && !m_inError) {
            m_errorTurnTaken = false;
        }
        m_inError = inError;
    });
    if (m_services.uploader) {
        connect(m_services.uploader.get(), &CloudAttachmentManager::uploadEnded, this,
                [this](const QString& path) {
                    // uploadEnded also reports files that are not screenshots of this holder. Only
                    // paths that releaseScreenshots() put in the set are deleted, and taking them
                    // out makes a second signal for the same path harmless.
                    if (m_screenshotsInUpload.remove(path)) {
                        m_screenshots->remove(path);
                    }
                });
    }
}

HomeCubit::~HomeCubit() = default;

// Lets one caller per error react to it: the first call gets true, later ones false until the
// status has left error and entered it again. Outside an error the result is false.
bool HomeCubit::takeErrorTurn() {
    if (!m_inError || m_errorTurnTaken) {
        return false;
    }
    m_errorTurnTaken = true;
    return true;
}

const Clock& HomeCubit::clock() const {
    return m_services.clock ? *m_services.clock : Clock::system();
}

QString HomeCubit::newId() const {
    return UuidGenerator().v4();
}

QCoro::Task<> HomeCubit::init() {
    QPointer self(this);
    // Done before the first await of the start, while no prompt of this run has written a
    // screenshot through init() yet; the name pattern cannot tell old files from new ones.
    const int leftovers = m_screenshots->removeLeftovers();
    if (leftovers > 0) {
        logInfo(QStringLiteral("HomeCubit: Removed %1 screenshot files of an earlier run").arg(leftovers));
    }
    // The load restores the remembered model itself whenever it leaves none selected.
    co_await getProvidersAndModels();
    if (!self) {
        co_return;
    }
    // Copied after the await, so what the load has just published is kept and only the parameters
    // and their portal are reset.
    HomeState next = state();
    next.modelParameters = AIModelParameters();
    next.isParametersPortalVisible = false;
    emit(std::move(next));
    co_await fetchPrompts();
}

std::optional<UnifiedChatMessageModel> HomeCubit::pendingUserMessage() const {
    return m_exchange ? m_exchange->pendingUserMessage : std::nullopt;
}

// The plural "s" is left out for one file: 1 gives "Processing your message with 1 attachment..."
// and 3 gives "Processing your message with 3 attachments...".
QString HomeCubit::loadingText(qsizetype attachmentCount) {
    if (attachmentCount == 0) {
        return QStringLiteral("Oh buddy, let me think...");
    }
    return QStringLiteral("Processing your message with %1 attachment%2...")
        .arg(attachmentCount)
        .arg(attachmentCount == 1 ? QString() : QStringLiteral("s"));
}

// Turns an error into a sentence for the user. A SupabaseChatError brings its own; for others the
// lowered text is searched for key words and the first group that matches decides. "Connection
// timeout" therefore gives the network sentence and not the one for a timeout. When no group
// matches, defaultText is returned.
QString HomeCubit::getErrorMessage(const std::exception_ptr& error, const QString& defaultText) {
    try {
        std::rethrow_exception(error);
    } catch (const SupabaseChatError& cloudError) {
        return cloudError.userFriendlyMessage();
    } catch (...) {
    }
    const QString text = exceptionText(error).toLower();
    if (containsAnyOf(text, {"network", "connection"})) {
        return QStringLiteral(
            "Network connection error. Please check your internet connection and try again.");
    }
    if (text.contains(QLatin1String("timeout"))) {
        return QStringLiteral("Operation timed out. Please try again.");
    }
    if (containsAnyOf(text, {"auth", "unauthorized"})) {
        return QStringLiteral("Authentication error. Please sign in again.");
    }
    if (containsAnyOf(text, {"storage", "file"})) {
        return QStringLiteral("File storage error. Please try again or select a different file.");
    }
    return defaultText;
}

// ---- Sending

QCoro::Task<> HomeCubit::createChat(QString text, std::optional<QList<AttachmentModel>> attachments,
                                    std::optional<QString> personaContext) {
    QPointer self(this);
    // A new chat gets its id here, but the state learns it only together with the user message
    // below.
    const QString chatId = state().chatId.value_or(newId());
    co_await ensureChatHistoryExists(chatId);
    if (!self) {
        co_return;
    }

    const bool hadAttachments = attachments && !attachments->isEmpty();
    QString prompt = text;
    QList<AttachmentModel> promptAttachments;
    auto exchange = std::make_shared<Exchange>();
    std::exception_ptr failure;
    try {
        if (hadAttachments) {
            promptAttachments = co_await processUserAttachmentsForChat(chatId, *attachments);
            if (!self) {
                co_return;
            }
            if (!promptAttachments.isEmpty()) {
                // Runs before the screenshot joins promptAttachments, so the documents are read
                // from the user's own files only.
                const PromptDocuments documents = co_await enhanceMessageUsingFiles(text, promptAttachments);
                if (!self) {
                    co_return;
                }
                prompt = documents.enhancedPrompt.value_or(text);
                reportAttachmentsLeftOut(documents.leftOut);
            }
        }
        const QList<UnifiedChatMessageModel> snippets = selectedSnippetMessages();
        // Must come before the user message is built: a screenshot is added to promptAttachments
        // here, and its path goes into the exchange so that it can be deleted later.
        const std::optional<UnifiedChatMessageModel> context =
            appContextMessage(promptAttachments, exchange->screenshotPaths);

        UnifiedChatMessageModel user =
            UnifiedChatMessageModel::fromUser(prompt, promptAttachments, std::nullopt, clock());
        user.metadata = userMessageMetadata(text, prompt);

        // Read after the awaits, so messages that arrived during the preparation are kept. The
        // order is snippets, captured application, user message; the user message has to stay last
        // because the sending step takes messages.last() as the prompt.
        QList<UnifiedChatMessageModel> messages = state().unifiedMessages;
        messages.append(snippets);
        if (context) {
            messages.append(*context);
        }
        messages.append(user);
        HomeState next = state();
        next.unifiedMessages = messages;
        next.chatId = chatId;
        emit(std::move(next));

        exchange->chatId = chatId;
        exchange->generation = m_chatGeneration;
        exchange->messages = messages;
        exchange->pendingUserMessage = user;
        for (const AttachmentModel& attachment : std::as_const(user.attachments)) {
            if (!attachment.path.isEmpty()) {
                exchange->pendingFiles.append(attachment.path);
            }
        }
        // From here on cancelCurrentRequest() and pendingUserMessage() refer to this prompt. An
        // earlier exchange that is still running keeps its own shared pointer and can finish.
        m_exchange = exchange;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A screenshot may have been written before the failure; no upload will need it, so it is
        // deleted at once.
        releaseScreenshots(exchange->screenshotPaths, false);
        publishPreparationFailure(failure, hadAttachments);
        std::rethrow_exception(failure);
    }

    co_await processUnifiedChatWithOriginalQuery(exchange, prompt, personaContext);
    if (!self) {
        co_return;
    }
    // Reached after an answer, a failure and a cancelled request alike.
    publishResetsAfterSend();
}

// Puts a hint about attachments before the general sentence, when there were any. Network words
// are tested first, so "connection lost while reading file" gives "Network error while processing
// attachments. " followed by the network sentence, although "file" matches as well. When no word
// matches, the sentence stays as it is.
QString HomeCubit::preparationFailureMessage(const std::exception_ptr& error, bool hadAttachments) {
    QString message = getErrorMessage(error, QStringLiteral("An unexpected error occurred"));
    if (hadAttachments) {
        const QString lowered = exceptionText(error).toLower();
        if (containsAnyOf(
                lowered, {"network", "connection", "timeout", "socket", "http", "internet", "unreachable"})) {
            message.prepend(QStringLiteral("Network error while processing attachments. "));
        } else if (containsAnyOf(lowered, {"attachment", "base64", "file", "image", "pdf",
                                           "processing failed", "conversion"})) {
            message.prepend(QStringLiteral("Attachment processing failed. "));
        }
    }
    return message;
}

void HomeCubit::publishPreparationFailure(const std::exception_ptr& error, bool hadAttachments) {
    const QString failureText = exceptionText(error);
    if (hadAttachments) {
        // The failures of attachments name the files, which is the user's own text.
        logError(QStringLiteral("Error in createUnifiedChat while preparing attachments"));
        logDebug(QStringLiteral("Error in createUnifiedChat: ") + failureText);
    } else {
        logError(QStringLiteral("Error in createUnifiedChat: ") + failureText);
    }
    const QString message = preparationFailureMessage(error, hadAttachments);
    HomeState next = state();
    // Appended to the chat as a message marked as an error, which getRecentConversationHistory()
    // leaves out of later requests.
    next.unifiedMessages.append(UnifiedChatMessageModel::fromAssistant(message, false, true, message,
                                                                       QStringLiteral("Assistant"), clock()));
    emit(std::move(next));
}

void HomeCubit::publishResetsAfterSend() {
    // With nothing to reset there is no emit, which spares the views an update. The captured
    // application is not part of this reset and goes along with the next prompt too.
    if (!state().isEnhancementEnabled && !state().isWebDeepResearchEnabled &&
        state().selectedSavedContextIds.isEmpty()) {
        return;
    }
    HomeState next = state();
    next.isEnhancementEnabled = false;
    next.isWebDeepResearchEnabled = false;
    next.selectedSavedContextIds.clear();
    emit(std::move(next));
}

// The messages follow the order in which the snippets were selected, not the order of the storage.
// Ids that are no longer stored and snippets with blank text are skipped, so the list can be
// shorter than the selection.
QList<UnifiedChatMessageModel> HomeCubit::selectedSnippetMessages() const {
    QList<UnifiedChatMessageModel> messages;
    const QStringList& selected = state().selectedSavedContextIds;
    if (selected.isEmpty()) {
        return messages;
    }
    const QList<SavedMessage> snippets = m_services.savedMessages->getAll();
    for (const QString& id : selected) {
        const auto snippet = std::find_if(snippets.begin(), snippets.end(),
                                          [&id](const SavedMessage& saved) { return saved.id == id; });
        if (snippet == snippets.end() || snippet->content.trimmed().isEmpty()) {
            continue;
        }
        messages.append(UnifiedChatMessageModel::fromUser(snippet->content, {}, std::nullopt, clock()));
    }
    return messages;
}

// Delivers the captured application in one of two ways. Without a screenshot its text is returned
// as a message headed by the label in brackets, or nothing when the text is blank. With a
// screenshot the picture is added to attachments, its file to screenshotPaths, and the result is
// empty; the captured text is not sent then.
std::optional<UnifiedChatMessageModel> HomeCubit::appContextMessage(QList<AttachmentModel>& attachments,
                                                                    QStringList& screenshotPaths) const {
    const std::optional<CurrentAppContextModel>& context = state().currentAppContext;
    if (!context) {
        return std::nullopt;
    }
    const QString label = context->label();
    if (!context->screenshotBytes) {
        if (context->text.trimmed().isEmpty()) {
            return std::nullopt;
        }
        logDebug(QStringLiteral("HomeCubit: Including current app context as text: ") + label);
        return UnifiedChatMessageModel::fromUser(u'[' + label + QStringLiteral("]\n\n") + context->text, {},
                                                 std::nullopt, clock());
    }
    const QByteArray& png = *context->screenshotBytes;
    // Whole milliseconds: 1700000000123456 microseconds give 1700000000123, which names both the
    // file and the attachment.
    const qint64 epochMs = clock().now().microsecondsSinceEpoch() / 1000;
    try {
        const QString path = m_screenshots->write(png, epochMs);
        // Noted right after the write, so that the file is still deleted if building the
        // attachment throws.
        screenshotPaths.append(path);
        AttachmentFileOptions options;
        options.id = QStringLiteral("screenshot_") + QString::number(epochMs);
        // Inline as well, so the chat and its history still show it once the file is gone.
        options.base64Data = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
        attachments.append(AttachmentModel::fromFile(context->appName + QStringLiteral("_screenshot.png"),
                                                     path, png.size(), QStringLiteral("image/png"), options,
                                                     clock()));
    } catch (const std::exception& error) {
        // The prompt is sent without the picture; a full disk, for instance, does not stop the
        // chat.
        logWarning(QStringLiteral("HomeCubit: Failed to save screenshot as attachment: ") +
                   QString::fromUtf8(error.what()));
    }
    return std::nullopt;
}

// Builds the part of the request that comes before the current prompt: the system prompt, then the
// recent messages. The last message of the list is the prompt itself and is left out, because the
// caller appends it after the persona text.
QList<OpenRouterMessageModel> HomeCubit::getRecentConversationHistory(
    const QList<UnifiedChatMessageModel>& messages) const {
    QList<OpenRouterMessageModel> history;
    const std::optional<QString>& system = state().systemMessage;
    if (system && !system->trimmed().isEmpty()) {
        history.append(
            OpenRouterMessageModel::fromText(OpenRouterMessageRoleEnum::system, system->trimmed()));
    }
    if (messages.size() < 2) {
        return history;
    }
    const qsizetype earlier = messages.size() - 1;
    // The window counts messages before any are skipped. With 15 messages, earlier is 14; a window
    // of 10 would start at index 4 and end with index 13, and a failed message among those ten is
    // dropped without an older one taking its place.
    const qsizetype first = std::max<qsizetype>(0, earlier - kHistoryWindow);
    for (qsizetype index = first; index < earlier; ++index) {
        const UnifiedChatMessageModel& message = messages.at(index);
        // Loading and failed messages are no part of the conversation, and the system prompt was
        // already added from the state.
        if (message.isLoading || message.hasError || message.role == ChatRole::system) {
            continue;
        }
        history.append(message.toOpenRouterMessageWithAttachments());
    }
    return history;
}

// Sends a prepared exchange and carries its outcome through: loading message, request, replacement
// of the loading message, then the saves. Failures and cancellation of the request end here
// without an exception, so the caller goes on in the same way after each outcome.
QCoro::Task<> HomeCubit::processUnifiedChatWithOriginalQuery(std::shared_ptr<Exchange> exchange,
                                                             QString prompt,
                                                             std::optional<QString> personaContext) {
    QPointer self(this);
    const UnifiedChatMessageModel& user = exchange->messages.last();
    const UnifiedChatMessageModel loading =
        UnifiedChatMessageModel::fromAssistant(loadingText(user.attachments.size()), true, false,
                                               std::nullopt, QStringLiteral("Assistant"), clock());
    exchange->loadingId = loading.id;
    // Built from the exchange's own list, which does not get the loading message; its last entry
    // is still the user message, as the method expects.
    QList<OpenRouterMessageModel> requestMessages = getRecentConversationHistory(exchange->messages);
    {
        HomeState next = state();
        next.unifiedMessages = exchange->messages;
        next.unifiedMessages.append(loading);
        emit(std::move(next));
    }
    logDebug(QStringLiteral("HomeCubit: Sending prompt: ") + prompt);

    const OpenRouterMessageModel current = user.toOpenRouterMessageWithAttachments();
    // The persona text stands directly before the prompt and goes into this request only. It is
    // not added to the chat, so later requests do not repeat it.
    if (personaContext && !personaContext->isEmpty()) {
        requestMessages.append(OpenRouterMessageModel::fromText(
            OpenRouterMessageRoleEnum::system,
            QStringLiteral("You are writing as the following persona:\n") + *personaContext));
    }
    requestMessages.append(current);

    const HomeState& now = state();
    // Copied before the request, so the cloud save records what was sent even when the user picks
    // another model or changes parameters while waiting.
    exchange->model = now.selectedModel;
    exchange->systemPrompt = now.systemMessage;
    exchange->parameters = now.modelParameters;
    const AIModelParameters& parameters = exchange->parameters;
    const QString modelId = now.selectedModel && now.selectedModel->id ? *now.selectedModel->id
                                                                       : QString::fromLatin1(kDefaultModelId);
    OpenRouterCompletionOptions options;
    options.enableImageGeneration = now.chatMode == ChatMode::imagine;
    options.enableWebSearch = now.isWebSearchEnabled;
    options.temperature = parameters.temperature;
    options.topP = parameters.topP;
    options.frequencyPenalty = parameters.frequencyPenalty;
    options.presencePenalty = parameters.presencePenalty;
    options.maxTokens = parameters.maxTokens;
    options.topK = parameters.topK;
    options.seed = parameters.seed;
    options.webSearchResults = parameters.webSearchResults;

    std::optional<OpenRouterCompletionResponseModel> response;
    std::exception_ptr failure;
    try {
        // Held by the coroutine so that the gateway outlives its call even when this holder goes
        // first.
        const std::shared_ptr<OpenRouterService> gateway = m_services.gateway;
        OpenRouterCompletionResponseModel answer =
            co_await gateway->sendMessage(current, requestMessages, modelId, options, exchange->cancelToken);
        response = std::move(answer);
    } catch (...) {
        // Only kept here, because a catch block cannot contain co_await and the handling below has
        // to wait for the local save.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }

    QList<UnifiedChatMessageModel> chatMessages;
    bool answered = false;
    // Tested first because a cancelled request can end with an exception or still bring a
    // response. Neither is shown; the loading message just disappears and the user message stays
    // in the chat.
    if (exchange->cancelToken.isCancelled()) {
        logInfo(QStringLiteral("HomeCubit: Request cancelled"));
        exchange->pendingUserMessage.reset();
        chatMessages = finishExchange(*exchange, std::nullopt);
    } else if (failure) {
        chatMessages = showExchangeFailure(*exchange, exceptionText(failure));
    } else {
        const QList<UnifiedChatMessageModel>& ownMessages = exchange->messages;
        QString conversationId;
        // A chat whose first message carries a conversation id keeps using it; otherwise the
        // answer gets a new one.
        if (!ownMessages.isEmpty() && ownMessages.first().metadata &&
            ownMessages.first().metadata->contains(u"conversation_id")) {
            conversationId = ownMessages.first().metadata->value(u"conversation_id").toString();
        } else {
            conversationId = newId();
        }
        const UnifiedChatMessageModel answer =
            UnifiedChatMessageModel::fromCompletionResponse(*response, conversationId, clock());
        // The call can succeed and still bring no usable answer. Such a response takes the same
        // way as a failed call and is not saved to the cloud.
        if (answer.hasError) {
            chatMessages = showExchangeFailure(
                *exchange, answer.errorMessage.value_or(QStringLiteral("No choices in completion response")));
        } else {
            logDebug(QStringLiteral("HomeCubit: Answer: ") + answer.content);
            chatMessages = finishExchange(*exchange, answer);
            answered = true;
            // The device copy comes first, so it does not have to wait for the cloud or depend on
            // its success.
            co_await storeExchangeLocally(*exchange, chatMessages);
            if (!self) {
                co_return;
            }
            co_await saveAfterSuccessfulResponse(exchange, answer);
            if (!self) {
                co_return;
            }
        }
    }
    if (!answered) {
        // Without an answer nothing is uploaded, so the files can go now; the message still shows
        // the picture from its inline data.
        releaseScreenshots(exchange->screenshotPaths, false);
        co_await storeExchangeLocally(*exchange, chatMessages);
        if (!self) {
            co_return;
        }
    }
    // A newer prompt may have put its own exchange here during the awaits, and that one must not
    // be dropped.
    if (m_exchange == exchange) {
        m_exchange.reset();
    }
}

// Logs the raw failure and shows the sentence for it in place of the loading message. The pending
// slot is emptied, so pendingUserMessage() no longer reports a prompt that got no answer. Returns
// the messages to store, as finishExchange() does.
QList<UnifiedChatMessageModel> HomeCubit::showExchangeFailure(Exchange& exchange,
                                                              const QString& failureText) {
    logError(QStringLiteral("Error in _processUnifiedChatWithOriginalQuery: ") + failureText);
    exchange.pendingUserMessage.reset();
    const QString sentence = exchangeFailureSentence(failureText);
    return finishExchange(
        exchange, UnifiedChatMessageModel::fromAssistant(QStringLiteral("Error: ") + sentence, false, true,
                                                         sentence, QStringLiteral("Assistant"), clock()));
}

// Puts the outcome where it belongs and returns the messages the caller has to store for the
// exchange's chat. An empty message stands for a cancelled request and only takes the loading
// message away.
QList<UnifiedChatMessageModel> HomeCubit::finishExchange(
    Exchange& exchange, const std::optional<UnifiedChatMessageModel>& message) {
    const auto replaceLoading = [&exchange, &message](QList<UnifiedChatMessageModel>& messages) {
        const auto loading = std::find_if(
            messages.begin(), messages.end(),
            [&exchange](const UnifiedChatMessageModel& shown) { return shown.id == exchange.loadingId; });
        // The loading message may be gone from the list; an outcome is then appended so that it is
        // not lost.
        if (loading == messages.end()) {
            if (message) {
                messages.append(*message);
            }
        } else if (message) {
            *loading = *message;
        } else {
            messages.erase(loading);
        }
    };
    // Both have to match. A chat that was cleared and opened again has the same id but a higher
    // generation: sent at 4, cleared to 5, loaded at 6, so the late answer does not touch the
    // screen.
    if (exchange.generation == m_chatGeneration && state().chatId == exchange.chatId) {
        HomeState next = state();
        replaceLoading(next.unifiedMessages);
        // Copied before next is moved into the emit, since the caller stores this list.
        QList<UnifiedChatMessageModel> shown = next.unifiedMessages;
        safeEmit(std::move(next));
        return shown;
    }
    // The chat on screen was replaced meanwhile: the outcome belongs to the chat the prompt was sent in.
    logInfo(
        QStringLiteral("HomeCubit: The chat changed during the request; the answer goes to its own chat"));
    // These messages were taken before the loading message was added, so there is nothing to
    // replace and the outcome simply goes to the end.
    QList<UnifiedChatMessageModel> own = exchange.messages;
    if (message) {
        own.append(*message);
    }
    return own;
}

// Only signals the token. The waiting coroutine takes the loading message away, deletes the
// screenshots and stores the chat once the gateway call returns. Without a running request, or
// when it is cancelled already, nothing happens.
void HomeCubit::cancelCurrentRequest() {
    if (!m_exchange || m_exchange->cancelToken.isCancelled()) {
        return;
    }
    logInfo(QStringLiteral("HomeCubit: Cancelling the running request"));
    m_exchange->cancelToken.cancel();
}

// Ends the exchange's claim on its screenshot files. Files queued for upload must stay readable
// until uploadEnded arrives, so they are only noted and the handler set up in the constructor
// deletes them. Those still there when the app stops go at the next init().
void HomeCubit::releaseScreenshots(const QStringList& paths, bool queuedForUpload) {
    for (const QString& path : paths) {
        if (queuedForUpload) {
            m_screenshotsInUpload.insert(path);
        } else {
            m_screenshots->remove(path);
        }
    }
}

// ---- Persistence

CloudMessageToSave HomeCubit::cloudRow(const Exchange& exchange, const QString& role,
                                       const QString& content) {
    // Without a model the id, name and provider all stay empty. The metadata and files are left
    // for the caller, as they differ between the user row and the answer row.
    const std::optional<QString> modelId = exchange.model ? exchange.model->id : std::nullopt;
    return CloudMessageToSave{
        .role = role,
        .content = content,
        .sessionId = exchange.chatId,
        .systemPrompt = exchange.systemPrompt,
        .modelId = modelId,
        .modelName = exchange.model ? exchange.model->name : std::nullopt,
        .modelProvider = providerOf(modelId),
        .metadata = {},
        .files = {},
    };
}

// Saves the prompt and its answer as two cloud rows, the prompt first. Errors are logged and not
// thrown, so the chat goes on with its device copy. The exchange is a shared pointer and the
// answer a copy, which keeps both valid across the awaits even if this holder goes.
QCoro::Task<> HomeCubit::saveAfterSuccessfulResponse(std::shared_ptr<Exchange> exchange,
                                                     UnifiedChatMessageModel answer) {
    QPointer self(this);
    if (!exchange->pendingUserMessage) {
        logInfo(QStringLiteral("HomeCubit: No pending user message to save"));
        releaseScreenshots(exchange->screenshotPaths, false);
        co_return;
    }
    const std::shared_ptr<CloudHistoryService> cloud = m_services.cloudHistory;
    CloudMessageToSave userRow =
        cloudRow(*exchange, QStringLiteral("user"), exchange->pendingUserMessage->content);
    userRow.metadata = sentParametersMetadata(exchange->parameters);
    userRow.files = exchange->pendingFiles;
    CloudMessageToSave answerRow = cloudRow(*exchange, QStringLiteral("assistant"), answer.content);
    answerRow.metadata = usageMetadata(answer.usage);
    // The cloud copy keeps what the answer shows beside its text: a recipe's picture address, the images.
    if (answer.metadata) {
        // Inserted after the usage counts, so an answer's own value wins under the same key.
        for (auto it = answer.metadata->begin(); it != answer.metadata->end(); ++it) {
            answerRow.metadata.insert(it.key(), it.value());
        }
    }
    if (answer.generatedImages && !answer.generatedImages->isEmpty()) {
        QJsonArray images;
        for (const OpenRouterImageModel& image : *answer.generatedImages) {
            images.append(image.toJson());
        }
        answerRow.metadata.insert(QLatin1String(UnifiedChatMessageModel::kGeneratedImagesMetadataKey),
                                  images);
    }

    // Tells the two failures apart. If the prompt row fails, the answer row is not tried and the
    // screenshots are deleted below; if only the answer row fails, the files already belong to the
    // upload and must not be deleted here.
    bool filesQueued = false;
    try {
        co_await cloud->saveMessage(userRow);
        filesQueued = true;
        if (self) {
            releaseScreenshots(exchange->screenshotPaths, true);
        }
        co_await cloud->saveMessage(answerRow);
    } catch (...) {
        const QString failureText = exceptionText(std::current_exception());
        logError(QStringLiteral("HomeCubit: Error saving conversation to cloud: ") + failureText);
        logError(QStringLiteral("HomeCubit: Failed to save conversation to cloud: ") + failureText);
    }
    // Emptied after success and failure alike, so a failed save is not tried again with this
    // exchange.
    exchange->pendingUserMessage.reset();
    exchange->pendingFiles.clear();
    if (self && !filesQueued) {
        releaseScreenshots(exchange->screenshotPaths, false);
    }
}

// Gives a conversation that is on screen but not yet stored a first copy before the next prompt is
// added. A new chat without messages is not written here; its first copy comes from
// storeExchangeLocally(). Errors are only logged, so a failing store does not keep the prompt from
// being sent.
QCoro::Task<> HomeCubit::ensureChatHistoryExists(QString chatId) {
    QPointer self(this);
    const std::shared_ptr<ChatHistoryService> store = m_services.chatHistory;
    try {
        const bool exists = co_await store->chatHistoryExists(chatId);
        if (!self || exists) {
            co_return;
        }
        const QList<UnifiedChatMessageModel> messages = withoutLoadingMessages(state().unifiedMessages);
        if (messages.isEmpty()) {
            co_return;
        }
        QJsonObject existing;
        existing.insert(QStringLiteral("createdFromExistingConversation"), true);
        const QJsonObject metadata = newLocalChatMetadata(messages, existing);
        ChatHistory history = ChatHistory::create(
            chatId, messages, metadata, ChatHistory::nameFromMessages(messages, clock().now()), clock());
        co_await store->saveChatHistory(std::move(history));
    } catch (...) {
        logError(QStringLiteral("HomeCubit: Error ensuring chat history exists: ") +
                 exceptionText(std::current_exception()));
    }
}

// Writes the messages as the chat's stored copy and picks the metadata by what the store holds:
// updateMetadata for a chat that exists, createMetadata for a new one. The parameters are taken by
// value because they have to last across the awaits. Errors are logged behind failurePrefix and
// not thrown.
QCoro::Task<> HomeCubit::storeChatLocally(QString chatId, QList<UnifiedChatMessageModel> messages,
                                          QJsonObject createMetadata, QJsonObject updateMetadata,
                                          QString failurePrefix) {
    QPointer self(this);
    const std::shared_ptr<ChatHistoryService> store = m_services.chatHistory;
    const Clock& now = clock();
    messages = withoutLoadingMessages(std::move(messages));
    // With nothing left after the loading messages are taken out, the stored copy stays untouched
    // and is not overwritten by an empty chat.
    if (messages.isEmpty()) {
        co_return;
    }
    try {
        std::optional<ChatHistory> stored = co_await store->getChatHistory(chatId);
        if (!self) {
            co_return;
        }
        ChatHistory history;
        // An existing chat keeps its other fields, such as its name, and the metadata keys that
        // updateMetadata does not mention.
        if (stored) {
            history = std::move(*stored);
            history.messages = messages;
            history.updatedAt = now.now();
            for (auto it = updateMetadata.begin(); it != updateMetadata.end(); ++it) {
                history.metadata.insert(it.key(), it.value());
            }
        } else {
            const QJsonObject metadata = newLocalChatMetadata(messages, createMetadata);
            history = ChatHistory::create(chatId, messages, metadata,
                                          ChatHistory::nameFromMessages(messages, now.now()), now);
        }
        co_await store->saveChatHistory(std::move(history));
    } catch (...) {
        logError(failurePrefix + exceptionText(std::current_exception()));
    }
}

// Stores the chat an exchange belongs to, which may no longer be the one on screen. Both metadata
// objects are empty, so an existing chat keeps its metadata and a new one gets just the basic
// keys.
QCoro::Task<> HomeCubit::storeExchangeLocally(const Exchange& exchange,
                                              QList<UnifiedChatMessageModel> messages) {
    QString chatId = exchange.chatId;
    QString failurePrefix = QStringLiteral("HomeCubit: Error saving chat locally: ");
    co_await storeChatLocally(std::move(chatId), std::move(messages), QJsonObject(), QJsonObject(),
                              std::move(failurePrefix));
}

QCoro::Task<> HomeCubit::saveCurrentChatBeforeClearing() {
    const HomeState& current = state();
    if (current.unifiedMessages.isEmpty() || !current.chatId) {
        logInfo(QStringLiteral("HomeCubit: No messages or chat ID to save before clearing"));
        co_return;
    }
    const QString clearedAt = clock().now().toIso8601();
    // Loading messages are not stored and so not counted: 6 messages with 1 still loading give 5.
    const qsizetype count = withoutLoadingMessages(current.unifiedMessages).size();
    // Both sets are prepared because only storeChatLocally() finds out whether the chat is stored
    // already.
    QJsonObject created = clearingMetadata(clearedAt, std::nullopt);
    QJsonObject updated = clearingMetadata(clearedAt, count);
    QString failurePrefix = QStringLiteral("HomeCubit: Error saving current chat before clearing: ");
    co_await storeChatLocally(*current.chatId, current.unifiedMessages, std::move(created),
                              std::move(updated), std::move(failurePrefix));
}

QCoro::Task<> HomeCubit::clearChat() {
    QPointer self(this);
    // Raised before the save is awaited, so an answer that arrives in the meantime goes to its own
    // chat and not into the one about to be cleared. The request itself is not cancelled.
    ++m_chatGeneration;
    co_await saveCurrentChatBeforeClearing();
    if (!self) {
        co_return;
    }
    try {
        // Runs after a failed save too, since storeChatLocally() only logs its errors. Without a
        // chat id the next prompt starts a new chat.
        HomeState next = state();
        next.unifiedMessages.clear();
        next.chatId.reset();
        safeEmit(std::move(next));
    } catch (...) {
        logError(QStringLiteral("HomeCubit: Error clearing chat state: ") +
                 exceptionText(std::current_exception()));
    }
}

// Takes what belongs to the account off the screen: the chat, prompts, selected snippets, input
// texts and the captured application. In contrast to clearChat() it cancels the running request
// and does not save the chat first. The generation is raised before the emit, so the cancelled
// exchange no longer changes the visible messages.
void HomeCubit::leaveChatOfSignedOutAccount() {
    cancelCurrentRequest();
    ++m_chatGeneration;
    HomeState next = state();
    next.unifiedMessages.clear();
    next.chatId.reset();
    next.systemMessage.reset();
    next.pendingSystemPrompt.reset();
    next.selectedSavedContextIds.clear();
    next.voiceInputText.reset();
    next.prefilledInputText.reset();
    next.currentAppContext.reset();
    safeEmit(std::move(next));
}

// Opens a stored chat: fills in and checks its messages, repairs attachments, shows the result and
// notes the time of loading in the stored copy. On failure the chat on screen gives way to an
// error message and the exception is thrown on to the caller.
QCoro::Task<> HomeCubit::startFromHistory(ChatHistory history) {
    QPointer self(this);
    const std::shared_ptr<ChatHistoryService> store = m_services.chatHistory;
    const std::shared_ptr<AttachmentDisplayService> display = m_services.attachmentDisplay;
    const QString chatId = history.chatId;
    std::exception_ptr failure;
    try {
        history = history.withMissingAnswerTextsFilledIn();
        history.validated();
        // The shown list shares the stored one's messages until an attachment needs repairing: a long
        // chat without attachments is not copied.
        QList<UnifiedChatMessageModel> shown = history.messages;
        // Without a display service the loop ends at once and the attachments are shown as stored.
        // The loop works on locals alone, which is why the holder is checked only after it.
        for (qsizetype index = 0; display && index < shown.size(); ++index) {
            if (shown.at(index).attachments.isEmpty()) {
                continue;
            }
            QList<AttachmentModel> repaired =
                co_await display->validateAndRepairAttachments(shown.at(index).attachments);
            // The reference is taken after the await and writes to the shown list only; history,
            // which is saved below, keeps its attachments as they were.
            UnifiedChatMessageModel& message = shown[index];
            message.hasAttachments = !repaired.isEmpty();
            message.attachments = std::move(repaired);
        }
        if (!self) {
            co_return;
        }
        // Raised only now that the chat is ready, so an answer that arrives during the repair
        // still lands in the chat that was on screen until then.
        ++m_chatGeneration;
        HomeState next = state();
        next.unifiedMessages = shown;
        next.chatId = chatId;
        emit(std::move(next));
        ChatHistory loaded =
            history.updateMetadata(loadedFromHistoryMetadata(clock().now().toIso8601()), clock());
        co_await store->saveChatHistory(std::move(loaded));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self) {
        co_return;
    }
    const QString failureText = exceptionText(failure);
    logError(QStringLiteral("HomeCubit: Error starting from chat history ") + chatId + QStringLiteral(": ") +
             failureText);
    HomeState next = state();
    next.unifiedMessages.clear();
    next.unifiedMessages.append(UnifiedChatMessageModel::fromAssistant(
        QStringLiteral("Error loading chat history: ") + failureText, false, true, failureText,
        QStringLiteral("Assistant"), clock()));
    safeEmit(std::move(next));
    std::rethrow_exception(failure);
}

// Saves an exchange that did not come through createChat(), using an Exchange filled only with
// what saveAfterSuccessfulResponse() needs. m_exchange is left alone, so cancelCurrentRequest()
// and pendingUserMessage() do not see it. The system prompt and parameters are those of the state
// at the time of this call. There are no screenshots to release, and cloud errors are logged and
// not thrown.
QCoro::Task<> HomeCubit::saveExchangeToCloud(QString chatId, UnifiedChatMessageModel user, QStringList files,
                                             UnifiedChatMessageModel answer,
                                             std::optional<OpenRouterModelModel> model) {
    auto exchange = std::make_shared<Exchange>();
    exchange->chatId = std::move(chatId);
    exchange->generation = m_chatGeneration;
    exchange->pendingUserMessage = std::move(user);
    exchange->pendingFiles = std::move(files);
    exchange->model = std::move(model);
    exchange->systemPrompt = state().systemMessage;
    exchange->parameters = state().modelParameters;
    co_await saveAfterSuccessfulResponse(exchange, std::move(answer));
}
