/*
 * Turns one chat message into a tree of widgets and keeps the height of that tree known for each
 * width asked. Binding a different message, a new theme or the first localization scope throws the
 * old views away and builds new ones from the stored message; nothing is patched in place except
 * pictures. Pictures found in the shared cache or cheap to decode appear during the build, the
 * others arrive through coroutines that must check that the bubble and the picture still exist. A
 * late picture drops the cached heights and is announced by a signal. The action buttons call back
 * into coroutines that copy or store the message and report the result.
 */
#include "features/home/chat/chat_bubble.h"

#include "core/di/service_locator.h"
#include "core/errors/detached_task.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/services/clipboard/clipboard_exception.h"
#include "core/services/clipboard/clipboard_service.h"
#include "core/state/cubit_scope.h"
#include "data/local/saved_messages_storage_service.h"
#include "features/editor/cubit/building_blocks_cubit.h"
#include "features/home/chat/battle_mode_content.h"
#include "features/home/chat/chat_bubble_action_buttons.h"
#include "features/home/chat/chat_bubble_card.h"
#include "features/home/chat/chat_bubble_style.h"
#include "features/home/chat/chat_layout_height.h"
#include "features/home/chat/chat_picture.h"
#include "features/home/chat/chat_picture_cache.h"
#include "features/home/chat/chat_wrap_row.h"
#include "features/home/cubit/home_cubit.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "platform/config/config_keys.h"
#include "shared/services/global_message_service.h"
#include "shared/services/network_image_loader.h"
#include "shared/utils/haptic_utils.h"
#include "shared/widgets/attachment_display_widget.h"
#include "shared/widgets/emoji_picture.h"
#include "shared/widgets/image_viewer_bottom_sheet.h"
#include "shared/widgets/markdown_view.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kCardMargin = 8;
constexpr int kBodyGap = 6;
constexpr int kCardLineGap = 6;
constexpr int kChipGap = 4;
constexpr int kChipHeight = 20;
constexpr int kTileSize = 150;
// The thinking face in front of an answer still being written.
constexpr int kThinkingFaceSize = 40;
constexpr QSize kImagePartBox{300, 400};
constexpr QSize kBrokenImageBox{200, 100};

// Adds one line of the card with the gap below it.
void addCardLine(QVBoxLayout* lines, QWidget* line, Qt::Alignment alignment, int gapBelow = kCardLineGap) {
    lines->addWidget(line, 0, alignment);
    lines->addSpacing(gapBelow);
}

// Names a picture by its message and position, so the second one of message "m1" is
// "m1#generated#1". The middle part differs from the one in imagePartKey, otherwise two pictures
// at the same index of one message would share a cache entry.
QString generatedImageKey(const QString& messageId, int index) {
    return messageId + QStringLiteral("#generated#") + QString::number(index);
}

QString imagePartKey(const QString& messageId, int index) {
    return messageId + QStringLiteral("#image#") + QString::number(index);
}

// The picture of a recipe run's answer, whose Markdown names it as an image: the answer's metadata holds
// its address.
std::optional<QString> recipePictureOf(const UnifiedChatMessageModel& message) {
    if (message.role != ChatRole::assistant || !message.metadata) {
        return std::nullopt;
    }
    // A missing key or a value that is not text gives an empty string here, which counts as no
    // picture.
    const QString url = message.metadata->value(QStringLiteral("generated_image_url")).toString();
    return url.isEmpty() ? std::nullopt : std::make_optional(url);
}

}  // namespace

ChatBubble::ChatBubble(QWidget* parent) : ZunoWidget(parent) {
    setObjectName(QStringLiteral("chatBubble"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // This outer row lives as long as the bubble; clear() empties it but leaves the layout itself
    // in place for the next build.
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
}

ChatBubble::~ChatBubble() = default;

void ChatBubble::setMessage(const UnifiedChatMessageModel& message) {
    // Without m_bound, a first message equal to the default-constructed one would be taken for
    // already shown and no views would be made. The flag also tells applyTheme() whether there is
    // anything to rebuild.
    if (m_bound && message == m_message) {
        return;
    }
    m_message = message;
    m_bound = true;
    rebuild();
}

Qt::Alignment ChatBubble::sideAlignment() const {
    return m_message.isMine ? Qt::AlignRight : Qt::AlignLeft;
}

void ChatBubble::clear() {
    // Works down through nested layouts, because deleting a layout does not delete the widgets it
    // manages. takeAt() hands over the item, so it is deleted here, after its inner layout has
    // been emptied. The lines inside the card need no visit: they go with the card widget.
    const auto empty = [](QLayout* layout, const auto& self) -> void {
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (QWidget* widget = item->widget()) {
                // A vote or an action may be running inside the old views: they go once it is over.
                widget->hide();
                // Detached at once and not just marked for deletion, since rebuild() looks up the
                // bubble's direct children and would otherwise show the old views again.
                widget->setParent(nullptr);
                widget->deleteLater();
            }
            if (QLayout* inner = item->layout()) {
                self(inner, self);
            }
            delete item;
        }
    };
    empty(m_row, empty);
    // Both pointed into the views just given up. They stay null if rebuild() stops early for want
    // of a scope, so code outside the build has to check them.
    m_column = nullptr;
    m_card = nullptr;
}

void ChatBubble::rebuild() {
    clear();
    // Recorded before the early return, so that applyTheme() has a theme to compare with even when
    // no views were made.
    m_appliedTheme = ZunoContextExtension::theme(this);
    m_waitsForScope = LocalizationScope::find(this) == nullptr;
    // The texts need a localization scope. Until there is one the bubble stays empty, and
    // applyTheme() builds it once the scope can be found.
    if (m_waitsForScope) {
        return;
    }
    const bool mine = m_message.isMine;
    // The outer gap is on the side where the card sits: right for the user's own messages, left
    // for the others.
    m_row->setContentsMargins(mine ? 0 : kOuterGap, 0, mine ? kOuterGap : 0, 0);
    if (m_message.isLoading && !mine) {
        auto* face = new EmojiPicture(ConfigKeys::kThinkingFaceUrl, QStringLiteral("\U0001F914"),
                                      kThinkingFaceSize, this);
        face->setObjectName(QStringLiteral("thinkingFace"));
        m_row->addWidget(face, 0, Qt::AlignBottom);
        m_row->addSpacing(4);
    }
    m_column = new QVBoxLayout;
    // The margins frame the card together with its action row, which sits right under the card.
    m_column->setContentsMargins(0, kCardMargin, 0, kCardMargin);
    m_column->setSpacing(0);
    m_row->addLayout(m_column, 1);

    m_card = new ChatBubbleCard(mine, this);
    // A comparison takes the whole row, through the expanding policy here and the stretch factor 1
    // below. Any other card has factor 0, so it keeps to its preferred width and the stretch
    // beside it takes up the rest.
    m_card->setSizePolicy(m_message.isBattleMode ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                          QSizePolicy::Preferred);
    addCardLines(m_card->lines());
    auto* cardRow = new QHBoxLayout;
    cardRow->setContentsMargins(0, 0, 0, 0);
    if (mine) {
        cardRow->addStretch();
    }
    cardRow->addWidget(m_card, m_message.isBattleMode ? 1 : 0);
    if (!mine) {
        cardRow->addStretch();
    }
    m_column->addLayout(cardRow);
    // An answer still being written and a failed one get no copy or save buttons.
    if (!m_message.isLoading && !m_message.hasError) {
        addActions();
    }
    // Views added to a shown bubble would only appear at the next event and count as absent until then.
    if (isVisible()) {
        // Direct children are enough, as showing a widget also shows what is inside it.
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            child->show();
        }
    }
    // The cached heights belong to the views just replaced. No heightChanged follows from here:
    // whoever binds a new message knows it has to measure again, while applyTheme() emits the
    // signal itself.
    m_heightCache.clear();
    updateGeometry();
}

// Lines are added from top to bottom: sender, model chip, body, error mark, time. Sender and chip
// appear for other people's messages only, and the sender waits until loading is over.
void ChatBubble::addCardLines(QVBoxLayout* lines) {
    const ZunoTextTheme& text = ZunoContextExtension::textTheme(this);
    const Qt::Alignment side = sideAlignment();
    const bool mine = m_message.isMine;
    if (!mine && m_message.senderName && !m_message.isLoading) {
        auto* sender = new QLabel(*m_message.senderName, m_card);
        sender->setTextFormat(Qt::PlainText);
        sender->setObjectName(QStringLiteral("senderName"));
        QFont bold = ZunoContextExtension::font(this, text.labelLarge);
        bold.setWeight(QFont::Bold);
        sender->setFont(bold);
        addCardLine(lines, sender, side);
    }
    if (!mine && m_message.modelUsed) {
        ZunoButton::Options chip;
        chip.text = *m_message.modelUsed;
        chip.height = kChipHeight;
        chip.padding = QMargins(8, 0, 8, 0);
        chip.textStyle = text.labelSmall.withColor(QColor());
        auto* model = new ZunoButton(chip, m_card);
        model->setObjectName(QStringLiteral("modelChip"));
        // The chip has no action of its own to run, so Tab should not stop at it.
        model->setFocusPolicy(Qt::NoFocus);
        addCardLine(lines, model, side, kChipGap);
    }
    addBody(lines);
    if (m_message.hasError) {
        const QColor red = ChatBubbleStyle::errorRed(this);
        auto* mark = new QWidget(m_card);
        mark->setObjectName(QStringLiteral("errorMark"));
        auto* markRow = new QHBoxLayout(mark);
        markRow->setContentsMargins(0, 0, 0, 0);
        markRow->setSpacing(4);
        ZunoSVGIcon::Options icon;
        icon.glyph = ZunoGlyph::error;
        icon.size = 14;
        icon.color = red;
        markRow->addWidget(new ZunoSVGIcon(icon, mark));
        auto* label = new QLabel(QStringLiteral("Error"), mark);
        label->setTextFormat(Qt::PlainText);
        label->setFont(ZunoContextExtension::font(this, text.bodySmall));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, red);
        label->setPalette(palette);
        markRow->addWidget(label);
        addCardLine(lines, mark, side);
    }
    // The stamp is converted to the reader's time zone: 14:05 UTC reads 16:05 where local time is
    // two hours ahead. As the last line of the card it adds no gap below.
    auto* time =
        new QLabel(m_message.timestamp.toDateTime().toLocalTime().toString(QStringLiteral("HH:mm")), m_card);
    time->setTextFormat(Qt::PlainText);
    time->setObjectName(QStringLiteral("messageTime"));
    time->setFont(ZunoContextExtension::font(this, text.bodySmall.withSize(10)));
    QPalette timePalette = time->palette();
    timePalette.setColor(QPalette::WindowText, ZunoContextExtension::colorScheme(this).onSurfaceVariant);
    time->setPalette(timePalette);
    addCardLine(lines, time, side, 0);
}

// The first case that matches decides the body, so the order counts: comparison, recipe picture,
// image, mixed, tool call, and last plain text with whatever pictures and attachments there are.
// An image, mixed or tool call message that lacks its parts falls through to that last case, so
// its text still shows.
void ChatBubble::addBody(QVBoxLayout* lines) {
    const UnifiedChatMessageModel& m = m_message;
    const bool hasImageParts = m.images && !m.images->isEmpty();
    if (m.isBattleMode) {
        // The callback keeps its own copy of the id, since the bubble may be bound to another
        // message by the time the vote comes. Reading m_message then would vote on the wrong one.
        // The guarded pointer covers a bubble that is gone.
        const QString id = m.id;
        QPointer self(this);
        addCardLine(
            lines,
            new BattleModeContent(
                m,
                [self, id](BattleVoteResult vote) {
                    if (!self) {
                        return;
                    }
                    // Looked up when the vote is cast, from wherever the bubble is placed at that
                    // moment; without a cubit the vote is logged and dropped.
                    if (const std::shared_ptr<HomeCubit> cubit = CubitScope::of<HomeCubit>(self)) {
                        cubit->submitBattleVoteInChat(id, vote);
                    } else {
                        logError(QStringLiteral("ChatBubble: No chat engine is provided for the vote on ") +
                                 id);
                    }
                },
                m_card),
            {});
        return;
    }
    if (const std::optional<QString> picture = recipePictureOf(m)) {
        // The text reads without the image's Markdown; the picture itself stands below it.
        addMarkdown(lines, QString(m.content).remove(QStringLiteral("![](") + *picture + u')').trimmed());
        addRecipePicture(lines, *picture);
        return;
    }
    if (m.contentType == MessageContentType::image && (hasImageParts || m.hasAvailableImages())) {
        addImageColumn(lines);
        // In this case the message text is not shown, only the pictures and the tiles.
        if (m.hasAvailableImages()) {
            addAttachmentTiles(lines);
        }
        return;
    }
    if (m.contentType == MessageContentType::mixed && (hasImageParts || m.hasAttachments)) {
        addMarkdown(lines, m.content);
        // Either part may be absent here: the image column treats missing images as an empty list,
        // and the tiles return early when there are no attachments.
        addImageColumn(lines);
        addAttachmentTiles(lines);
        return;
    }
    if (m.contentType == MessageContentType::toolCall && m.toolCalls && !m.toolCalls->isEmpty()) {
        // Only the first call is named, however many there are; the condition above makes sure
        // that first() has an element.
        auto* call = new QLabel(QStringLiteral("Tool call: ") + m.toolCalls->first().function.name, m_card);
        call->setTextFormat(Qt::PlainText);
        call->setObjectName(QStringLiteral("toolCall"));
        QFont italic = ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).bodyMedium);
        italic.setItalic(true);
        call->setFont(italic);
        addCardLine(lines, call, sideAlignment());
        return;
    }
    if (!m.content.isEmpty()) {
        addMarkdown(lines, m.content);
    }
    if (m.generatedImages && !m.generatedImages->isEmpty()) {
        addGeneratedImages(lines);
    }
    addAttachmentTiles(lines);
}

void ChatBubble::addMarkdown(QVBoxLayout* lines, const QString& markdown) {
    auto* view = new MarkdownView(m_card);
    view->setObjectName(QStringLiteral("messageText"));
    // The view itself fills the card's width, so the side has to be set on the text inside it.
    view->setTextAlignment(sideAlignment());
    view->setMarkdownText(markdown);
    addCardLine(lines, view, {});
}

void ChatBubble::addImageColumn(QVBoxLayout* lines) {
    const QList<OpenRouterImageContentModel> images =
        m_message.images.value_or(QList<OpenRouterImageContentModel>());
    for (int index = 0; index < images.size(); ++index) {
        auto* picture = new ChatPicture(kImagePartBox, m_card);
        picture->setObjectName(QStringLiteral("imagePart"));
        addCardLine(lines, picture, sideAlignment());
        const QString url = images.at(index).imageUrl.url;
        // Inline data would make a very long key, so such a picture is named by message and
        // position. A web address is its own key, which lets several messages with the same
        // picture share one entry.
        const QString key = url.startsWith(u"data:") ? imagePartKey(m_message.id, index) : url;
        // A cached picture is set while the views are being built, so its size is already in the
        // first height and no signal is needed.
        if (const std::optional<ChatPictureData> known = ChatPictureCache::find(key)) {
            showPicture(picture, known->image, false);
        } else {
            detach(loadImagePart(picture, url, key));
        }
    }
}

void ChatBubble::addRecipePicture(QVBoxLayout* lines, const QString& url) {
    auto* picture = new ChatPicture(kGeneratedImageBox, m_card);
    picture->setObjectName(QStringLiteral("recipePicture"));
    addCardLine(lines, picture, sideAlignment());
    if (const std::optional<ChatPictureData> known = ChatPictureCache::find(url)) {
        showPicture(picture, known->image, true);
    } else {
        detach(loadImagePart(picture, url, url));
    }
}

// The strings are taken by value because the coroutine outlives the call that started it;
// references to the caller's locals would dangle after the first suspension.
QCoro::Task<> ChatBubble::loadImagePart(ChatPicture* picture, QString url, QString key) {
    QPointer self(this);
    // Guards the picture apart from the bubble: after a rebuild the bubble lives on while the
    // picture it was loading for is deleted.
    QPointer target(picture);
    QImage image;
    if (url.startsWith(u"data:")) {
        const ChatPictureData decoded = co_await ChatPictureCache::decodeGenerated(key, url);
        image = decoded.image;
    } else {
        const NetworkImage loaded = co_await NetworkImageLoader::shared().load(QUrl(url));
        image = loaded.image;
        // Only a successful load is stored, so a failed address is tried again the next time a
        // bubble needs it.
        if (loaded.isOk()) {
            ChatPictureCache::insert(key, ChatPictureData{loaded.bytes, loaded.image});
        }
    }
    if (!self || !target) {
        co_return;
    }
    // A failed load arrives here as a null image and turns into the error text, which changes the
    // height as well. That is why pictureChanged() follows in both cases.
    showPicture(target, image, false);
    pictureChanged();
}

// A null image stands for failure. A generated picture then becomes a box of 200 by 100 with the
// error text, any other one a line saying that it could not be loaded.
void ChatBubble::showPicture(ChatPicture* picture, const QImage& image, bool isGenerated) {
    const AppLocalizations& texts = AppLocalizations::of(this);
    if (!image.isNull()) {
        picture->setImage(image);
    } else if (isGenerated) {
        picture->showErrorBox(texts.error(), kBrokenImageBox);
    } else {
        picture->showErrorText(texts.attachmentFailedToLoadImage());
    }
}

void ChatBubble::addGeneratedImages(QVBoxLayout* lines) {
    // Reads the optional without a check, so the caller must have made sure that there are
    // generated images.
    const QList<OpenRouterImageModel>& images = *m_message.generatedImages;
    for (int index = 0; index < images.size(); ++index) {
        auto* picture = new ChatPicture(kGeneratedImageBox, m_card);
        picture->setObjectName(QStringLiteral("generatedImage"));
        addCardLine(lines, picture, sideAlignment());
        // Only the index is captured; the picture is looked up in the current message when tapped,
        // and openGeneratedImage() checks the range again.
        connect(picture, &ChatPicture::tapped, this, [this, index] {
            HapticUtils::lightFeedback();
            openGeneratedImage(index);
        });
        const QString key = generatedImageKey(m_message.id, index);
        const QString& url = images.at(index).imageUrl.url;
        if (const std::optional<ChatPictureData> known = ChatPictureCache::find(key)) {
            // A short address is decoded right here, which spares the bubble a second layout. One
            // longer than kLargeAddress goes to the coroutine so that building the views does not
            // wait for it.
            showPicture(picture, known->image, true);
        } else if (url.size() <= ChatPictureCache::kLargeAddress) {
            showPicture(picture, ChatPictureCache::decodeGeneratedNow(key, url).image, true);
        } else {
            detach(decodeGeneratedImage(picture, key, url));
        }
    }
}

QCoro::Task<> ChatBubble::decodeGeneratedImage(ChatPicture* picture, QString key, QString url) {
    QPointer self(this);
    QPointer target(picture);
    const ChatPictureData decoded = co_await ChatPictureCache::decodeGenerated(key, url);
    // The bubble may be gone or rebuilt by now, in which case the decoded image has no view left
    // to go to.
    if (!self || !target) {
        co_return;
    }
    showPicture(target, decoded.image, true);
    pictureChanged();
}

void ChatBubble::openGeneratedImage(int index) {
    const QList<OpenRouterImageModel> images =
        m_message.generatedImages.value_or(QList<OpenRouterImageModel>());
    if (index < 0 || index >= images.size()) {
        return;
    }
    // Uses the same key as addGeneratedImages(), so the bytes normally come from the cache; if the
    // entry is missing they are taken from the address again.
    const std::optional<ChatPictureData> picture =
        ChatPictureCache::find(generatedImageKey(m_message.id, index));
    const QByteArray bytes =
        picture ? picture->bytes : ChatPictureCache::generatedImageBytes(images.at(index).imageUrl.url);
    ImageViewerBottomSheet::Options viewer;
    viewer.imageData = bytes;
    viewer.index = index;
    viewer.total = static_cast<int>(images.size());
    detach(ImageViewerBottomSheet::show(this, std::move(viewer)));
}

void ChatBubble::addAttachmentTiles(QVBoxLayout* lines) {
    if (!m_message.hasAttachments || m_message.attachments.isEmpty()) {
        return;
    }
    auto* tiles = new ChatWrapRow(kBodyGap, sideAlignment(), m_card);
    tiles->setObjectName(QStringLiteral("attachmentTiles"));
    for (const AttachmentModel& attachment : m_message.attachments) {
        AttachmentDisplayWidget::Options tile;
        tile.attachment = attachment;
        tile.size = QSize(kTileSize, kTileSize);
        // Asks for the picture to cover the whole tile: at 300 by 200 it scales to 225 by 150, and
        // the width beyond 150 does not fit.
        tile.fit = Qt::KeepAspectRatioByExpanding;
        tiles->addItem(new AttachmentDisplayWidget(tile, tiles));
    }
    addCardLine(lines, tiles, {});
}

void ChatBubble::addActions() {
    // The buttons hold plain callbacks, so each one checks that the bubble still exists. They act
    // on the message bound at the time of the click.
    QPointer self(this);
    ChatBubbleActionButtons::Actions actions;
    actions.copyAsMarkdown = [self] {
        if (self) {
            detach(self->copyMessage(true));
        }
    };
    actions.copyAsText = [self] {
        if (self) {
            detach(self->copyMessage(false));
        }
    };
    actions.saveMessage = [self] {
        if (self) {
            detach(self->saveMessage());
        }
    };
    actions.saveAsBuildingBlock = [self] {
        if (self) {
            detach(self->saveAsBuildingBlock());
        }
    };
    m_column->addWidget(new ChatBubbleActionButtons(actions, m_message.isMine, this));
}

QCoro::Task<> ChatBubble::copyMessage(bool asMarkdown) {
    // A copy, because the bubble may be bound to another message or destroyed while the clipboard
    // work is suspended.
    const UnifiedChatMessageModel message = m_message;
    try {
        if (asMarkdown) {
            co_await ClipboardService::copyAsMarkdown(message);
        } else {
            co_await ClipboardService::copyAsPlainText(message);
        }
    } catch (const ClipboardException&) {
        // The clipboard service has already shown why.
    }
}

QCoro::Task<> ChatBubble::saveMessage() {
    // Everything needed later is read from the bubble before the first co_await; after it this
    // method no longer touches the bubble, which may be gone by then.
    const QString saved = AppLocalizations::of(this).saveMessage();
    const QString content = m_message.content;
    const QString id = m_message.id;
    bool stored = false;
    try {
        const std::shared_ptr<SavedMessagesStorageService> store =
            serviceLocator().get<SavedMessagesStorageService>();
        co_await store->save(content, id);
        stored = true;
    } catch (...) {
        logError(QStringLiteral("ChatBubble: Failed to save message: ") +
                 exceptionText(std::current_exception()));
    }
    // Reached after success and failure alike, since the catch above ends every exception in a log
    // line.
    GlobalMessageService::show(stored ? MessageType::success : MessageType::error,
                               stored ? saved : QStringLiteral("Failed to save message"));
}

QCoro::Task<> ChatBubble::saveAsBuildingBlock() {
    // The shared pointer keeps the cubit alive across the suspension, even if its scope goes away
    // in the meantime.
    const std::shared_ptr<BuildingBlocksCubit> blocks = CubitScope::of<BuildingBlocksCubit>(this);
    bool stored = false;
    if (blocks) {
        stored = co_await blocks->addBlock(m_message.content, m_message.id);
    } else {
        logError(QStringLiteral("ChatBubble: Failed to save block: no building blocks holder is provided"));
    }
    GlobalMessageService::show(
        stored ? MessageType::success : MessageType::error,
        stored ? QStringLiteral("Saved as Building Block") : QStringLiteral("Failed to save block"));
}

void ChatBubble::pictureChanged() {
    m_heightCache.clear();
    // Layouts keep the heights they computed; every one between the picture and the bubble drops them.
    const auto invalidate = [](QLayout* layout, const auto& self) -> void {
        layout->invalidate();
        for (int i = 0; i < layout->count(); ++i) {
            if (QLayout* inner = layout->itemAt(i)->layout()) {
                self(inner, self);
            }
        }
    };
    if (m_card) {
        // The lines belong to the card widget, and the walk from m_row does not enter widgets, so
        // they are invalidated separately. Without this the card would go on reporting its old
        // height.
        invalidate(m_card->lines(), invalidate);
        m_card->updateGeometry();
    }
    invalidate(m_row, invalidate);
    updateGeometry();
    // Emitted last, so that a listener asking for the height at once gets the new one and not a
    // cached value.
    Q_EMIT heightChanged();
}

// Measuring walks the whole layout, so each width is measured once and remembered until rebuild()
// or pictureChanged() empties the cache. The views must not change height in any other way without
// clearing it.
int ChatBubble::heightForWidth(int width) const {
    const auto cached = m_heightCache.constFind(width);
    if (cached != m_heightCache.constEnd()) {
        return *cached;
    }
    const int height = chatLayoutHeight(m_row, width);
    m_heightCache.insert(width, height);
    return height;
}

QSize ChatBubble::sizeHint() const {
    // At least 1, so that an empty row is not measured at width 0.
    const int width = qMax(m_row->sizeHint().width(), 1);
    return {width, heightForWidth(width)};
}

// Lets the surrounding layout make the bubble narrower than its content would ask for.
QSize ChatBubble::minimumSizeHint() const {
    return {0, 0};
}

void ChatBubble::applyTheme() {
    if (!m_bound) {
        return;
    }
    // Texts and colours are taken when the views are made, so a new theme or a first scope makes them again.
    const bool themeChanged = m_appliedTheme && *m_appliedTheme != ZunoContextExtension::theme(this);
    if (themeChanged || (m_waitsForScope && LocalizationScope::find(this))) {
        rebuild();
        Q_EMIT heightChanged();
    }
}
