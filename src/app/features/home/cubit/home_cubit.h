#pragma once

#include "core/state/cubit.h"
#include "data/models/battle_vote_result.h"
#include "data/models/shorten_type.h"
#include "data/models/summary_format.h"
#include "data/models/summary_length.h"
#include "features/home/cubit/home_state.h"
#include "features/voice/voice_input_targets.h"

#include "platform/http/http_cancel_token.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <memory>
#include <optional>

class AppScreenshotStore;
class AttachmentDisplayService;
class AttachmentProcessingService;
class BackendClient;
class ChatHistoryService;
class Clock;
class CloudAttachmentManager;
class CloudHistoryService;
class FavoritesStorageService;
class FileConverterService;
class ModelSelectionStorageService;
class OpenRouterService;
class SavedMessagesStorageService;
class ScreenContextService;
class TextEnhancementService;
class UniversalFileParserService;
struct ChatHistory;
struct CommunityPost;
struct CloudMessageToSave;
struct ImageBatchTexts;
struct OpenRouterMessageModel;
struct PersonaModel;
struct ProcessedAttachment;

/// The chat engine: the conversation of the current chat, its switches and parameters, one exchange
/// with the AI gateway per prompt, and the chat's copies on the device and in the cloud. Operations
/// catch their own failures and show them in the chat; only a failed preparation of a prompt and a
/// stored chat that cannot be taken up reach the caller. UI thread only.
class HomeCubit final : public Cubit<HomeState>, public VoiceInputTarget {
    Q_OBJECT

public:
    /// What the engine works with; the service container fills it.
    struct Services {
        std::shared_ptr<OpenRouterService> gateway;
        std::shared_ptr<AttachmentProcessingService> attachmentProcessing;
        /// Favourites and battle models, for the model operations.
        std::shared_ptr<FavoritesStorageService> favorites;
        std::shared_ptr<ChatHistoryService> chatHistory;
        std::shared_ptr<SavedMessagesStorageService> savedMessages;
        std::shared_ptr<CloudHistoryService> cloudHistory;
        std::shared_ptr<FileConverterService> fileConverter;
        std::shared_ptr<ScreenContextService> screenContext;
        std::shared_ptr<AttachmentDisplayService> attachmentDisplay;
        /// Signs the temporary uploads of documents to convert; may be null.
        QPointer<BackendClient> backend;
        /// The backend's storage address: attachment addresses are read only below it.
        QUrl storageAddress;
        std::shared_ptr<ModelSelectionStorageService> modelSelection;
        std::shared_ptr<TextEnhancementService> textEnhancement;
        /// Reports when a queued upload has ended, so a screenshot file can go; may be null.
        std::shared_ptr<CloudAttachmentManager> uploader;
        /// The app-private folder for screenshots of the captured application; empty for the default.
        QString screenshotFolder;
        const Clock* clock = nullptr;
    };

    static constexpr char kDefaultModelId[] = "openai/gpt-5-mini";
    static constexpr int kHistoryWindow = 5;

    explicit HomeCubit(Services services, QObject* parent = nullptr);
    ~HomeCubit() override;

    /// Start-up: the model catalogue with the remembered or default model, the generation parameters back
    /// to their defaults with the parameters panel closed, screenshot files left by an earlier run removed,
    /// and the prompt library. Never fails.
    QCoro::Task<> init();

    /// Sends `text` with `attachments` and, in write mode, the persona text: publishes the user message,
    /// then the answer or the failure in place of a loading message, then saves the exchange. Completes
    /// when all of that is over. Throws only when the prompt could not be prepared, after the failure
    /// was shown in the chat.
    QCoro::Task<> createChat(QString text, std::optional<QList<AttachmentModel>> attachments = std::nullopt,
                             std::optional<QString> personaContext = std::nullopt);
    /// Ends the running exchange: its loading message goes, the user message stays and nothing is saved
    /// to the backend. Does nothing without a running exchange.
    void cancelCurrentRequest();
    /// Stores the chat on the device and starts an empty one without chat id. Never fails.
    QCoro::Task<> clearChat();
    /// Puts the chat of an account that signed out away: the running exchange ends and the screen shows
    /// an empty chat without its messages, system message or chosen snippets. Each exchange was stored
    /// on the device as it ended, so nothing is saved here.
    void leaveChatOfSignedOutAccount();
    /// Shows the stored chat `history` as the current chat. Throws when the history is invalid or cannot
    /// be taken up, after an error message was shown in the chat.
    QCoro::Task<> startFromHistory(ChatHistory history);

    /// The user's system message, stored trimmed; a blank text or none clears it.
    void setSystemMessage(std::optional<QString> message);
    void clearSystemMessage();
    std::optional<QString> systemMessage() const;
    /// Captures the frontmost application's context for the next prompts; nothing changes when the
    /// capture gives nothing.
    QCoro::Task<> loadCurrentAppContext();
    void clearCurrentAppContext();
    void updateVoiceInputText(std::optional<QString> text) override;
    void triggerInputCommit() override;
    void resetCommitInput();
    /// True once for each turn of the status into error, at the first call after the turn: a view shows
    /// the error then, however often it is rebuilt while the status stays in error.
    bool takeErrorTurn();
    void updatePrefilledInputText(std::optional<QString> text);
    void toggleWebSearch();
    void toggleParametersPortal();
    void closeParametersPortal();
    void toggleAttachmentPortal();
    void closeAttachmentPortal();
    /// Appends the ids not selected yet, in the given order.
    void addSavedContextIds(const QStringList& ids);
    void removeSavedContextId(const QString& id);
    void clearSavedContextSelection();
    void toggleEnhancementMode();
    void updateModelParameters(const AIModelParameters& parameters);

    // Models and chat modes.

    /// Loads the gateway's providers and models; an empty model list counts as a failed load. A load that
    /// leaves no model selected restores the remembered one, else picks the default. Never fails.
    QCoro::Task<> getProvidersAndModels();
    /// Reads the favourite models again from the store, so every sheet and picker shows a change at once.
    void refreshFavorites();
    /// Sends the next prompts to `model` and remembers it for the current mode; a model that is not in the
    /// catalogue changes nothing.
    void selectModel(const OpenRouterModelModel& model);
    /// Switches to `mode` with that mode's model list and model. Refused in a chat with messages, and for
    /// imagine mode when there is no image model (with a toast).
    void switchToChatMode(ChatMode mode);
    /// The image model the recipe screen generates with: the chosen one, else the catalogue's first image
    /// model, which is then chosen and remembered; nothing (with a toast) without one. The open chat keeps
    /// its mode and model.
    std::optional<OpenRouterModelModel> recipeImageModel();
    /// Chooses the catalogue's model `modelId` as the image model and remembers it; the open chat sends to
    /// it only in imagine mode. An id that is not in the catalogue changes nothing.
    void selectImageModel(const QString& modelId);
    void toggleModalityFilter(OutputModality modality);
    void clearModalityFilters();
    void updateSearchQuery(const QString& query);
    void dismissModelsBanner();

    // Recipes, remixes and the prompt library.

    /// Keeps a generated recipe image with its prompt as a chat of its own, on the device and in the
    /// backend; the open chat stays as it is. Never fails.
    QCoro::Task<> saveRecipeInteraction(QString prompt, QList<AttachmentModel> attachments, QString imageUrl);
    /// Loads `post`'s mode, model and user prompt, and rebuilds its recipe; its system prompt waits in
    /// `pendingSystemPrompt` for the user's consent.
    void remixPost(const CommunityPost& post);
    /// Makes the waiting system prompt the system message.
    void acceptPendingSystemPrompt();
    void dismissPendingSystemPrompt();
    /// Loads the prompt library. Never fails.
    QCoro::Task<> fetchPrompts();

    // Text tools: each runs one call with the selected text model and publishes its result or a fixed
    // failure text. None fails.

    QCoro::Task<> performHumanizationCheck(QString text);
    QCoro::Task<> performImprovement(QString text);
    QCoro::Task<> performHumanization(PersonaModel persona, QString text);
    QCoro::Task<> performShortening(QString text, ShortenType type);
    QCoro::Task<> performSummarization(SummaryFormat format, SummaryLength length, QString text);
    /// Clears both results; the loading flag and `error` stay.
    void clearEnhancementResult();

    // Comparisons: one prompt to two models, both answers in one chat message.

    /// Sends `prompt` to two different favourite models drawn at random. Publishes the user message and
    /// the comparison message, then both answers; an error message when two models cannot be had.
    /// Never fails.
    QCoro::Task<> sendBattleModeMessage(QString prompt);
    /// Sends `prompt` to `modelA` and `modelB` and shows both answers in one comparison message.
    /// Never fails.
    QCoro::Task<> sendSideBySideModeMessage(OpenRouterModelModel modelA, OpenRouterModelModel modelB,
                                            QString prompt);
    /// Stores `vote` on the comparison message `messageId`; refused (only logged) for another message
    /// and for a comparison with a failed side.
    void submitBattleVoteInChat(const QString& messageId, BattleVoteResult vote);
    void toggleBattleMode();
    /// Turns battle mode off and side-by-side mode on with the two models.
    void enableSideBySideMode(const OpenRouterModelModel& modelA, const OpenRouterModelModel& modelB);
    /// Turns side-by-side mode off; the two models stay in the state.
    void resetSideBySideMode();

    // Deep research messages of a stored chat.

    /// Replaces the chat's first research progress message by a short report at the end of the chat.
    void skipRemainingResearchSteps();
    /// Replaces the first research progress message by a cancellation note and turns research off.
    void cancelWebDeepResearch();
    /// Shows step `stepIndex` (clamped to the steps) of the research card `messageId`.
    void selectResearchStep(const QString& messageId, int stepIndex);
    void disableWebDeepResearch();
    /// The Markdown report of `analysis`, with a block naming `sources` when there are any.
    static QString buildStructuredReport(const QString& analysis, const QStringList& sources);

    // Image-shortcut batches: one image request per prompt variation, all in flight at once, and one
    // result message with every image that came back. None fails.

    QCoro::Task<> processSceneGenerationBatch(QStringList variations, QList<AttachmentModel> attachments);
    QCoro::Task<> processEditIllustrationsBatch(QStringList variations, QList<AttachmentModel> attachments);
    QCoro::Task<> processIllustrationColorChangeBatch(QStringList variations,
                                                      QList<AttachmentModel> attachments);
    QCoro::Task<> processFacialExpressionBatch(QStringList variations, QList<AttachmentModel> attachments);
    QCoro::Task<> processClothesSwapBatch(QStringList variations, QList<AttachmentModel> attachments);
    QCoro::Task<> processReplaceElementBatch(QStringList variations, QList<AttachmentModel> attachments);

    /// The user message of the running exchange that waits for its cloud save; none when no exchange
    /// waits for one.
    std::optional<UnifiedChatMessageModel> pendingUserMessage() const;

    /// The text shown for `error`: a backend error's user-friendly message, else a fixed text by the
    /// failure's words (network, time-out, sign-in, storage), else `defaultText`.
    static QString getErrorMessage(const std::exception_ptr& error, const QString& defaultText);
    /// What the chat shows for a failed preparation: the error-text rule, and with attachments a
    /// prefix saying whether the network or the attachment failed.
    static QString preparationFailureMessage(const std::exception_ptr& error, bool hadAttachments);
    /// "Oh buddy, let me think..." without attachments, else "Processing your message with n
    /// attachment(s)...".
    static QString loadingText(qsizetype attachmentCount);
    /// `prompt` after a block per document: a heading with the file name, the text (fenced by the
    /// extension for code that is not fenced yet) and a "---" line.
    static QString buildEnhancedPromptWithFiles(const QString& prompt,
                                                const QList<ProcessedAttachment>& documents);
    /// `fileName` as the last part of a storage path: without "/", "\", ".." and control characters, and
    /// spelt in the storage's safe characters (storageSafeName); "file" when nothing is left.
    static QString temporaryUploadName(const QString& fileName);

private:
    struct Exchange;
    /// What the documents of a prompt gave.
    struct PromptDocuments {
        QList<ProcessedAttachment> documents;
        /// None when no document gave text.
        std::optional<QString> enhancedPrompt;
        /// Names of the attachments that no request carries.
        QStringList leftOut;
    };

    QCoro::Task<QList<AttachmentModel>> processUserAttachmentsForChat(QString chatId,
                                                                      QList<AttachmentModel> attachments);
    QCoro::Task<PromptDocuments> enhanceMessageUsingFiles(QString prompt, QList<AttachmentModel> prepared);
    QCoro::Task<QList<ProcessedAttachment>> processAttachmentsForPrompt(QList<AttachmentModel> documents);
    static bool isCodeFile(const QString& extension);
    bool isBackendStorageUrl(const QUrl& url) const;
    /// The attachment's bytes, logging when there are none.
    QCoro::Task<std::optional<QByteArray>> readDocumentData(AttachmentModel document);
    QCoro::Task<std::optional<QByteArray>> readAttachmentData(AttachmentModel attachment);
    QCoro::Task<std::optional<QString>> uploadFileForConversion(QString fileName, QByteArray bytes);
    QCoro::Task<> removeTemporaryUpload(QString storagePath);
    /// One warning toast naming the attachments no request carried.
    static void reportAttachmentsLeftOut(const QStringList& names);

    QCoro::Task<> loadSavedModelSelection();
    void setDefaultModelSelection();
    /// Remembers `modelId` as the text or image choice; failures are only logged.
    QCoro::Task<> saveModelSelection(QString modelId, bool isImageModel);
    QList<OpenRouterModelModel> computeFilteredModels(ChatMode mode) const;
    std::optional<OpenRouterModelModel> getImageModelToSelect(const QList<OpenRouterModelModel>& imageModels);
    std::optional<OpenRouterModelModel> getTextModelToSelect(
        const QList<OpenRouterModelModel>& textModels) const;
    std::optional<OpenRouterModelModel> catalogueModel(const QString& modelId) const;
    /// The first of the imagine list, else the catalogue's first model with image output.
    std::optional<OpenRouterModelModel> firstImageModel() const;
    /// Shows that imagine mode cannot be entered for want of an image model.
    static void showNoImageModelToast();
    /// Saves the pending user message `user` with its `files` and then `answer`, given by `model`, to the
    /// backend as chat `chatId`'s exchange.
    QCoro::Task<> saveExchangeToCloud(QString chatId, UnifiedChatMessageModel user, QStringList files,
                                      UnifiedChatMessageModel answer,
                                      std::optional<OpenRouterModelModel> model);
    /// Runs one text tool: publishes the loading state, awaits `call` with the selected text model's id and
    /// publishes its result through `publish`, or `failureText` on failure.
    template <typename Call, typename Publish>
    QCoro::Task<> runTextTool(QString failureName, QString failureText, bool clearsCheckResult, Call call,
                              Publish publish);

    QCoro::Task<> processUnifiedChatWithOriginalQuery(std::shared_ptr<Exchange> exchange, QString prompt,
                                                      std::optional<QString> personaContext);
    QList<OpenRouterMessageModel> getRecentConversationHistory(
        const QList<UnifiedChatMessageModel>& messages) const;
    /// Puts `message` in place of the exchange's loading message, or only removes that one without a
    /// message: in the current chat when it is still the exchange's chat, otherwise in the exchange's own
    /// messages. Returns the chat's messages with the outcome.
    QList<UnifiedChatMessageModel> finishExchange(Exchange& exchange,
                                                  const std::optional<UnifiedChatMessageModel>& message);
    /// Logs `failureText`, shows "Error: " and a sentence on the kind of failure in place of the loading
    /// message, and empties the pending slot.
    QList<UnifiedChatMessageModel> showExchangeFailure(Exchange& exchange, const QString& failureText);
    QCoro::Task<> saveAfterSuccessfulResponse(std::shared_ptr<Exchange> exchange,
                                              UnifiedChatMessageModel answer);
    /// The cloud history's row of a message of `exchange`, without metadata or files.
    static CloudMessageToSave cloudRow(const Exchange& exchange, const QString& role, const QString& content);
    void releaseScreenshots(const QStringList& paths, bool queuedForUpload);

    QCoro::Task<> ensureChatHistoryExists(QString chatId);
    /// Creates or updates the device's copy of chat `chatId` with `messages` (loading messages left out);
    /// a new copy gets `createMetadata`, an existing one has `updateMetadata` merged in. Logs failures
    /// with `failurePrefix`.
    QCoro::Task<> storeChatLocally(QString chatId, QList<UnifiedChatMessageModel> messages,
                                   QJsonObject createMetadata, QJsonObject updateMetadata,
                                   QString failurePrefix);
    /// Writes the chat of `exchange` to the device once the exchange has ended.
    QCoro::Task<> storeExchangeLocally(const Exchange& exchange, QList<UnifiedChatMessageModel> messages);
    QCoro::Task<> saveCurrentChatBeforeClearing();

    /// Saved snippets of the selection as user messages, in selection order.
    QList<UnifiedChatMessageModel> selectedSnippetMessages() const;
    std::optional<UnifiedChatMessageModel> appContextMessage(QList<AttachmentModel>& attachments,
                                                             QStringList& screenshotPaths) const;
    void publishPreparationFailure(const std::exception_ptr& error, bool hadAttachments);
    void publishResetsAfterSend();

    /// One side of a comparison: the answer text, or the failure text shown in its place.
    struct ComparisonAnswer {
        QString text;
        bool failed = false;
    };
    QCoro::Task<ComparisonAnswer> sendToBattleModel(OpenRouterModelModel model, QString prompt);
    QCoro::Task<ComparisonAnswer> sendToSideBySideModel(OpenRouterModelModel model, QString prompt);
    /// Asks `model` alone with `prompt`; `kind` names the mode in the log lines. Never fails.
    QCoro::Task<ComparisonAnswer> askComparisonModel(OpenRouterModelModel model, QString prompt,
                                                     QString kind);
    /// Puts both answers into comparison message `messageId` of the current chat; returns false when the
    /// chat was replaced since `generation`.
    bool publishComparisonAnswers(quint64 generation, const QString& messageId, const ComparisonAnswer& a,
                                  const ComparisonAnswer& b, bool hasError);
    /// Publishes the user message of `prompt` followed by an error message with `errorText`.
    void publishComparisonRefusal(const QString& prompt, const QString& errorText);
    QCoro::Task<> runImageBatch(const ImageBatchTexts& texts, QStringList variations,
                                QList<AttachmentModel> attachments);
    QCoro::Task<std::optional<OpenRouterCompletionResponseModel>> requestBatchVariation(
        const ImageBatchTexts& texts, QString variation, QList<AttachmentModel> attachments);

    const Clock& clock() const;
    QString newId() const;

    Services m_services;
    std::unique_ptr<AppScreenshotStore> m_screenshots;
    std::shared_ptr<const UniversalFileParserService> m_fileParser;
    std::shared_ptr<Exchange> m_exchange;
    /// Moves on whenever the chat on screen is replaced, so a running exchange can tell.
    quint64 m_chatGeneration = 0;
    /// Screenshot files waiting for their background upload to end.
    QSet<QString> m_screenshotsInUpload;
    bool m_inError = false;
    bool m_errorTurnTaken = true;
};
