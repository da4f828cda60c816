/*
 * Shows one chat from the cloud history read-only and lets the user continue it in the chat engine
 * or turn it into a community post. The constructor builds the fixed frame and starts the load,
 * which fills the session and messages or sets an error; buildContent() then redraws the area
 * below the app bar from those fields. Display, continuing and publishing share the same converted
 * messages from displayMessages(). The loading and continuing coroutines can outlive the widget,
 * so they check a QPointer to it after waiting and before they touch its members.
 */
#include "features/favorite/detail/chat_detail_view.h"

#include "core/di/service_locator.h"
#include "core/errors/detached_task.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/services/cloud/cloud_history_service.h"
#include "core/state/cubit_scope.h"
#include "data/models/cloud/cloud_attachment.h"
#include "data/services/supabase_service.h"
#include "features/home/chat/chat_list.h"
#include "features/home/cubit/home_cubit.h"
#include "l10n/app_localizations.h"
#include "platform/backend/backend_client.h"
#include "shared/enums/message_type.h"
#include "shared/services/dialogs.h"
#include "shared/services/global_message_service.h"
#include "shared/utils/kit_texts.h"
#include "shared/widgets/empty_state_widget.h"
#include "shared/widgets/zuno_alert_dialog.h"
#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_loading.h"
#include "shared/widgets/zuno_mobile_app_bar.h"
#include "shared/widgets/zuno_scaffold.h"
#include "start/router/main_route_name.h"
#include "start/router/zuno_router.h"
#include "start/theme/zuno_context_extension.h"

#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr char kDetailHistoryPath[] = "/chat-history";
constexpr char kDetailHomePath[] = "/home";
// Stands in wherever no session title is at hand: in the app bar, the headline and the name of a
// continued chat.
constexpr char kDetailFallbackTitle[] = "Chat History";

AttachmentType attachmentKindOf(Cloud::AttachmentType type) {
    switch (type) {
        case Cloud::AttachmentType::image:
            return AttachmentType::image;
        case Cloud::AttachmentType::document:
            return AttachmentType::document;
        default:
            // Every cloud type other than image and document is shown as a plain file of kind
            // other.
            return AttachmentType::other;
    }
}

// A completed cloud attachment row as the attachment record the chat shows and the engine repairs.
AttachmentModel attachmentFromCloudRow(const CloudAttachment& row, const BackendClient* client) {
    AttachmentModel attachment;
    attachment.id = row.id;
    attachment.name = row.fileName;
    attachment.path = row.storagePath;
    attachment.size = row.fileSize;
    attachment.mimeType = row.mimeType;
    attachment.type = attachmentKindOf(row.attachmentType);
    attachment.createdAt = row.createdAt;
    attachment.thumbnailPath = row.thumbnailPath;
    // Without a client the address is empty and cloudUrl is left unset, so the record still
    // carries its name, size and storage path.
    const QString address =
        client ? client->authenticatedObjectUrl(row.storageBucket, row.storagePath) : QString();
    if (!address.isEmpty()) {
        attachment.cloudUrl = address;
    }
    attachment.storageType = AttachmentStorageType::cloud;
    // Set without a check here; convertCloudMessageToUnified() passes in only rows whose upload is
    // completed.
    attachment.isAvailable = true;
    return attachment;
}

QString detailPreview(const QString& content) {
    // Shortens message text for the log: 80 characters become the first 50, while 50 or fewer stay
    // as they are.
    return content.size() > 50 ? content.left(50) : content;
}

}  // namespace

// Builds the app bar and an empty content area, draws the content once, and starts the load
// without waiting for it. The content area is filled only by buildContent(), so it can be redrawn
// later without touching the frame.
ChatDetailView::ChatDetailView(QString chatId, Clock& clock, QWidget* parent)
    : ZunoWidget(parent), m_chatId(std::move(chatId)), m_clock(clock) {
    setObjectName(QStringLiteral("chatDetailView"));
    const AppLocalizations& texts = kitTexts(this);

    auto* title = new QLabel(QString::fromLatin1(kDetailFallbackTitle));
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("chatDetailAppBarTitle"));
    auto* share = new QToolButton;
    share->setObjectName(QStringLiteral("publishToCommunityButton"));
    share->setToolTip(texts.publishToCommunity());
    share->setAccessibleName(texts.publishToCommunity());
    share->setAutoRaise(true);
    share->setIconSize(QSize(20, 20));
    // The post is built from the messages at the moment of the click. With no messages there is no
    // post, navigateToCreatePost() has already shown the warning, and the view stays where it is.
    connect(share, &QToolButton::clicked, this, [this] {
        const std::optional<CommunityPost> post = navigateToCreatePost();
        ZunoRouter* router = ZunoRouter::of(this);
        if (post && router && router->hasRoute(MainRouteName::communityCreate)) {
            router->pushNamed(MainRouteName::communityCreate, {}, {}, post->toJson());
        }
    });
    // Publishing opens the post-creation page, so the action shows only once the app has that page.
    share->setVisible(false);
    auto* appBar = new ZunoMobileAppBar(title,
                                        [this] {
                                            if (ZunoRouter* router = ZunoRouter::of(this)) {
                                                router->go(QString::fromLatin1(kDetailHistoryPath));
                                            }
                                        },
                                        {share});
    appBar->setObjectName(QStringLiteral("chatDetailAppBar"));

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("chatDetailContent"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(16, 8, 16, 16);
    m_contentLayout->setSpacing(12);

    ZunoScaffold::Options frame;
    frame.body = m_content;
    frame.appBar = appBar;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ZunoScaffold(frame, this));

    buildContent();
    // Queued so that the router is looked up on a later turn of the event loop, once the caller
    // has had the chance to place the view in its widget tree. With the view as context object, Qt
    // drops the call if the view is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, share] {
            const ZunoRouter* router = ZunoRouter::of(this);
            share->setVisible(router && router->hasRoute(MainRouteName::communityCreate));
        },
        Qt::QueuedConnection);
    detach(loadChatHistory());
}

ChatDetailView::~ChatDetailView() = default;

// Runs one load from start to redraw. It clears the previous error first, because buildContent()
// shows an error in preference to messages.
QCoro::Task<> ChatDetailView::loadChatHistory() {
    QPointer<ChatDetailView> self(this);
    m_loading = true;
    m_error.reset();
    try {
        co_await loadFromCloud();
    } catch (...) {
        if (!self) {
            co_return;
        }
        // A second net: loadFromCloud() turns the failures of its own requests into m_error, so
        // only what escapes its handler arrives here.
        m_error = QStringLiteral("Error loading chat history: ") + exceptionText(std::current_exception());
        m_loading = false;
    }
    // Success and failure both end in one redraw; if the view was closed meanwhile, nothing is
    // touched.
    if (self) {
        buildContent();
    }
}

// Reads the session, then its messages, and leaves the outcome in the members for buildContent().
// Each exit with the view still alive sets m_loading to false; otherwise the spinner would stay,
// since it is drawn before any error.
QCoro::Task<> ChatDetailView::loadFromCloud() {
    QPointer<ChatDetailView> self(this);
    // A copy in the coroutine's own frame, so the id stays valid while a request is pending even
    // if the view goes away.
    const QString chatId = m_chatId;
    try {
        const std::optional<BackendUser> user = SupabaseService::currentUser();
        logDebug(QStringLiteral("ChatDetailView: Supabase auth user: ") +
                 (user ? user->id : QStringLiteral("NOT AUTHENTICATED")));
        // Without a signed-in user the load ends before any request is sent.
        if (!user) {
            m_error = QStringLiteral("User not authenticated. Please sign in to view chat history.");
            m_loading = false;
            co_return;
        }
        logDebug(QStringLiteral("ChatDetailView: Loading from Supabase for chatId: ") + chatId);
        // Holding the shared pointer here keeps the service alive across both waits.
        const std::shared_ptr<CloudHistoryService> cloud = serviceLocator().get<CloudHistoryService>();
        std::optional<CloudChatSession> session = co_await cloud->getSession(chatId);
        if (!self) {
            co_return;
        }
        // A missing session ends the load before its messages are requested, and gets its own text
        // rather than that of a failed request.
        if (!session) {
            logDebug(QStringLiteral("ChatDetailView: Session not found in cloud for chatId: ") + chatId);
            m_error = QStringLiteral("Chat session not found in cloud storage.");
            m_loading = false;
            co_return;
        }
        logDebug(QStringLiteral("ChatDetailView: Found session in cloud: ") + session->title);
        QList<CloudChatMessage> messages = co_await cloud->getMessages(chatId, kMessageLimit);
        if (!self) {
            co_return;
        }
        // Oldest first, as a conversation is read. The sort is stable, so messages with equal
        // times keep the order they arrived in: A at 10:02, B at 10:01 and C at 10:01 become B, C,
        // A.
        std::stable_sort(
            messages.begin(), messages.end(),
            [](const CloudChatMessage& a, const CloudChatMessage& b) { return a.createdAt < b.createdAt; });
        logDebug(
            QStringLiteral("ChatDetailView: Successfully loaded %1 messages from Supabase (sorted by time)")
                .arg(messages.size()));
        // At most three messages are logged; the bound is the smaller of 3 and the list size, so a
        // shorter list is not read past its end.
        for (qsizetype i = 0; i < std::min<qsizetype>(3, messages.size()); ++i) {
            const CloudChatMessage& message = messages.at(i);
            logDebug(QStringLiteral("  Message %1 [%2]: %3 - %4...")
                         .arg(i + 1)
                         .arg(message.createdAt.toIso8601(), message.role, detailPreview(message.content)));
        }
        // Both are stored only after both requests have succeeded, so a failure while reading the
        // messages never pairs a new session with older messages.
        m_session = std::move(session);
        m_messages = std::move(messages);
        m_loading = false;
    } catch (...) {
        if (!self) {
            co_return;
        }
        const QString error = exceptionText(std::current_exception());
        logDebug(QStringLiteral("ChatDetailView: Error loading from cloud: ") + error);
        m_error = QStringLiteral("Error loading chat history: ") + error;
        m_loading = false;
    }
}

// Converts the loaded messages anew on each call and stores nothing. Before a successful load the
// list is empty, which callers treat like a chat without messages.
QList<UnifiedChatMessageModel> ChatDetailView::displayMessages() const {
    QList<UnifiedChatMessageModel> shown;
    if (!m_messages) {
        return shown;
    }
    const BackendClient* client = nullptr;
    try {
        // The client is needed only for attachment addresses. If it cannot be had, the messages
        // are still shown, with their attachments lacking a cloud address.
        client = &SupabaseService::client();
    } catch (...) {
        client = nullptr;
    }
    for (const CloudChatMessage& message : *m_messages) {
        shown.append(convertCloudMessageToUnified(message, client));
    }
    return shown;
}

// Maps one cloud row to the message model of the chat. An unreadable picture or attachment is
// logged and does not stop the rest of the message from being shown.
UnifiedChatMessageModel ChatDetailView::convertCloudMessageToUnified(const CloudChatMessage& message,
                                                                     const BackendClient* client) {
    const QString role = message.role.toLower();
    UnifiedChatMessageModel converted;
    converted.id = message.id;
    converted.content = message.content;
    // Compared in lower case, so "User" counts as user. A role other than user and system, such as
    // "tool" or an empty one, becomes assistant.
    converted.role = role == u"user"     ? ChatRole::user
                     : role == u"system" ? ChatRole::system
                                         : ChatRole::assistant;
    converted.timestamp = message.createdAt;
    converted.isMine = converted.role == ChatRole::user;
    converted.hasError = message.errorMessage.has_value();
    converted.errorMessage = message.errorMessage;
    converted.modelUsed = message.modelName;
    converted.contentType = MessageContentType::text;
    // The row's pictures become the message's own, so a chat continued on this computer keeps them once.
    QJsonObject metadata = message.metadata;
    const QString imagesKey = QLatin1String(UnifiedChatMessageModel::kGeneratedImagesMetadataKey);
    // take() also removes the entry from this copy of the metadata, so the pictures are not held
    // twice. A missing key gives an empty array and the loop does nothing.
    const QJsonArray images = metadata.take(imagesKey).toArray();
    bool everyImageRead = true;
    for (const QJsonValue& image : images) {
        try {
            const OpenRouterImageModel picture = OpenRouterImageModel::fromJson(image.toObject());
            // The optional list is created with the first readable picture; a message without one
            // keeps it unset.
            converted.generatedImages = converted.generatedImages.value_or(QList<OpenRouterImageModel>{})
                                        << picture;
        } catch (...) {
            everyImageRead = false;
            logDebug(QStringLiteral("Error parsing generated image: ") +
                     exceptionText(std::current_exception()));
        }
    }
    // With three entries of which one cannot be read, generatedImages gets two and the full array
    // of three goes back into the metadata.
    if (!everyImageRead) {
        metadata.insert(imagesKey, images);  // nothing the row held is dropped
    }
    converted.metadata = metadata;
    // Each row has its own try block, so one malformed row costs only that attachment.
    for (const QJsonObject& row : message.attachments) {
        try {
            const CloudAttachment attachment = CloudAttachment::fromJson(row);
            // A file still uploading, or one whose upload failed, has nothing to show yet.
            if (attachment.uploadStatus == UploadStatus::completed) {
                converted.attachments.append(attachmentFromCloudRow(attachment, client));
            }
        } catch (...) {
            logDebug(QStringLiteral("Error parsing attachment: ") + exceptionText(std::current_exception()));
        }
    }
    // Taken from the filtered list: a message whose only file is still uploading counts as having
    // none.
    converted.hasAttachments = !converted.attachments.isEmpty();
    return converted;
}

// Packs the shown chat for the engine under its existing id. Without a session both times become
// now and the name is the fallback title.
ChatHistory ChatDetailView::historyToContinue(const QString& chatId,
                                              const std::optional<CloudChatSession>& session,
                                              const QList<UnifiedChatMessageModel>& messages, Timestamp now) {
    ChatHistory chat;
    chat.chatId = chatId;
    chat.isPrivate = false;
    chat.createdAt = session ? session->createdAt : now;
    chat.updatedAt = session ? session->updatedAt : now;
    chat.name = session ? session->title : QString::fromLatin1(kDetailFallbackTitle);
    chat.messages = messages;
    return chat;
}

// Sums up a conversation as a post: the first user message is the prompt, the last assistant
// message the answer, and the whole exchange goes along as history. For Q1, A1, Q2, A2 the post
// shows Q1 with A2.
std::optional<CommunityPost> ChatDetailView::postFromMessages(
    const QList<UnifiedChatMessageModel>& messages) {
    // Must come first, because the fallbacks below take first() and last(), which need at least
    // one message.
    if (messages.isEmpty()) {
        return std::nullopt;
    }
    bool imagePost = false;
    QList<QJsonObject> history;
    for (const UnifiedChatMessageModel& message : messages) {
        const bool hasImages = message.hasImageAttachments();
        // Only pictures from the assistant make an image post; a picture the user attached to a
        // question leaves the mode at ask.
        if (message.role == ChatRole::assistant &&
            (hasImages || (message.generatedImages && !message.generatedImages->isEmpty()))) {
            imagePost = true;
        }
        history.append(QJsonObject{
            {QStringLiteral("role"), toString(message.role)},
            {QStringLiteral("content"), message.content},
            {QStringLiteral("model"), message.modelUsed.value_or(QString())},
            {QStringLiteral("image"), hasImages ? message.attachments.first().displayUrl() : QString()},
        });
    }
    const auto firstUser =
        std::find_if(messages.begin(), messages.end(),
                     [](const UnifiedChatMessageModel& m) { return m.role == ChatRole::user; });
    const auto lastAssistant =
        std::find_if(messages.rbegin(), messages.rend(),
                     [](const UnifiedChatMessageModel& m) { return m.role == ChatRole::assistant; });
    // A chat without a user message uses its first message as the prompt, and one without an
    // assistant message its last as the answer. In a chat of a single message both are that
    // message.
    const UnifiedChatMessageModel& prompt = firstUser != messages.end() ? *firstUser : messages.first();
    const UnifiedChatMessageModel& answer =
        lastAssistant != messages.rend() ? *lastAssistant : messages.last();
    const QString model = answer.modelUsed.value_or(QString());
    CommunityPost post;
    post.userPrompt = prompt.content;
    post.aiResponse = answer.content;
    // An unset model and an empty model name are treated alike, so the post always has a name to
    // show and an id.
    post.modelName = model.isEmpty() ? QStringLiteral("Unknown Model") : model;
    post.modelId = model.isEmpty() ? QStringLiteral("unknown") : model;
    post.mode = imagePost ? ChatMode::imagine : ChatMode::ask;
    post.history = history;
    return post;
}

// Builds the post and warns when there is nothing to publish; opening the page is left to the
// click handler in the constructor.
std::optional<CommunityPost> ChatDetailView::navigateToCreatePost() {
    std::optional<CommunityPost> post = postFromMessages(displayMessages());
    if (!post) {
        GlobalMessageService::show(MessageType::warning, QStringLiteral("No messages to publish."));
    }
    return post;
}

// Hands the chat to the engine behind a progress dialog, then goes to the home page. On failure
// the user stays here and sees the error.
QCoro::Task<> ChatDetailView::proceedFromHistory() {
    QPointer<ChatDetailView> self(this);
    // The chat is put together before the first wait and lives in the coroutine frame, so it does
    // not depend on the view afterwards.
    const ChatHistory chat = historyToContinue(m_chatId, m_session, displayMessages(), m_clock.now());
    const std::shared_ptr<HomeCubit> engine = CubitScope::of<HomeCubit>(this);

    ZunoAlertDialog::Options options;
    options.objectName = QStringLiteral("proceedProgressDialog");
    // The user cannot close the dialog; it stays until finish() is called below.
    options.dismissible = false;
    QPointer<ZunoAlertDialog> progress = new ZunoAlertDialog(options);
    auto* spinner = new ZunoLoading(16);
    spinner->setObjectName(QStringLiteral("proceedSpinner"));
    progress->addWidget(spinner, Qt::AlignHCenter);
    // Detached, because waiting for the dialog here would hold up the very work it covers. The
    // view and dialog are passed as parameters, which are copied into the coroutine frame;
    // captures would belong to the temporary lambda and be gone after this statement.
    detach([](QPointer<ChatDetailView> view, ZunoAlertDialog* dialog) -> QCoro::Task<> {
        co_await Dialogs::show(view, dialog);
    }(self, progress));

    QString failure;
    try {
        // Thrown inside the try block so that a missing engine takes the same path as a failed
        // start: the dialog closes and the error is shown.
        if (!engine) {
            throw std::runtime_error("the chat engine is not available");
        }
        co_await engine->startFromHistory(chat);
    } catch (...) {
        failure = exceptionText(std::current_exception());
    }
    // Comes before the check of the view, so the dialog is closed even if the view has gone. The
    // pointer is null if the dialog was destroyed during the wait.
    if (progress) {
        progress->finish(QString());
    }
    if (!self) {
        co_return;
    }
    if (!failure.isEmpty()) {
        GlobalMessageService::show(MessageType::error,
                                   QStringLiteral("Error loading chat history: ") + failure);
        co_return;
    }
    if (ZunoRouter* router = ZunoRouter::of(this)) {
        router->go(QString::fromLatin1(kDetailHomePath));
    }
}

// Clears the content area and draws exactly one state, tested in this order: loading, error, no
// messages, messages. Only the last one offers the button to continue.
void ChatDetailView::buildContent() {
    while (QLayoutItem* item = m_contentLayout->takeAt(0)) {
        // takeAt() hands over the layout item, which does not own its widget, so both are deleted,
        // the widget first because it is reached through the item. Deleting at once also keeps
        // applyTheme() from finding an old widget under a reused object name.
        delete item->widget();
        delete item;
    }
    const AppLocalizations& texts = kitTexts(this);
    if (m_loading) {
        auto* spinner = new ZunoLoading(std::nullopt, m_content);
        spinner->setObjectName(QStringLiteral("chatDetailSpinner"));
        m_contentLayout->addWidget(spinner, 1, Qt::AlignCenter);
        return;
    }
    if (m_error) {
        auto* box = new EmptyStateWidget(*m_error, 24, true, m_content);
        box->setObjectName(QStringLiteral("chatDetailError"));
        m_contentLayout->addWidget(box, 1);
        return;
    }
    const QList<UnifiedChatMessageModel> shown = displayMessages();
    if (shown.isEmpty()) {
        auto* box = new EmptyStateWidget(texts.chatHistoryNotFound(), 24, true, m_content);
        box->setObjectName(QStringLiteral("chatDetailEmpty"));
        m_contentLayout->addWidget(box, 1);
        return;
    }
    auto* headline =
        new QLabel(m_session ? m_session->title : QString::fromLatin1(kDetailFallbackTitle), m_content);
    // The title comes from the stored session, so any markup in it is shown as text and not
    // interpreted.
    headline->setTextFormat(Qt::PlainText);
    headline->setObjectName(QStringLiteral("chatDetailTitle"));
    headline->setWordWrap(true);
    m_contentLayout->addWidget(headline);

    ChatList::Options listOptions;
    listOptions.readOnly = true;
    auto* list = new ChatList(nullptr, listOptions, &m_clock, m_content);
    list->setObjectName(QStringLiteral("chatDetailMessages"));
    list->setMessages(shown);
    m_contentLayout->addWidget(list, 1);

    auto* proceed = new QPushButton(texts.proceedFromHere(), m_content);
    proceed->setObjectName(QStringLiteral("proceedButton"));
    proceed->setCursor(Qt::PointingHandCursor);
    proceed->setMinimumHeight(48);
    connect(proceed, &QPushButton::clicked, this, [this] { detach(proceedFromHistory()); });
    m_contentLayout->addWidget(proceed);
    // The headline and button are new after each redraw and have no font, colours or icon yet.
    applyTheme();
}

// Finds the widgets by object name, since the headline and button exist only while messages are
// shown; what is absent is skipped. The names must match those set in the constructor and
// buildContent().
void ChatDetailView::applyTheme() {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& type = ZunoContextExtension::textTheme(this);
    if (auto* title = findChild<QLabel*>(QStringLiteral("chatDetailAppBarTitle"))) {
        title->setFont(ZunoContextExtension::font(this, type.titleMedium.withWeight(600)));
        title->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurface.name(QColor::HexArgb)));
    }
    if (auto* share = findChild<QToolButton*>(QStringLiteral("publishToCommunityButton"))) {
        // The icon is drawn for one colour and one pixel ratio, so it has to be made again when
        // the theme is applied.
        share->setIcon(ZunoGlyphs::toIcon(ZunoGlyph::share, 20, scheme.onSurface, devicePixelRatioF()));
    }
    if (auto* headline = findChild<QLabel*>(QStringLiteral("chatDetailTitle"))) {
        headline->setFont(ZunoContextExtension::font(this, type.headlineSmall));
        headline->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurface.name(QColor::HexArgb)));
    }
    if (auto* proceed = findChild<QPushButton*>(QStringLiteral("proceedButton"))) {
        // The filled look of the kit's buttons: the text colour as the fill, the page colour on it.
        const QColor fill = scheme.onPrimary;
        // One colour for both text and icon, so the two stay alike on the filled button.
        const QColor ink = ZunoContextExtension::scaffoldBackgroundColor(this);
        proceed->setIcon(ZunoGlyphs::toIcon(ZunoGlyph::play, 18, ink, devicePixelRatioF()));
        proceed->setFont(ZunoContextExtension::font(this, type.labelLarge.withWeight(600)));
        proceed->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 14px; }")
                .arg(ink.name(QColor::HexArgb), fill.name(QColor::HexArgb)));
    }
}
