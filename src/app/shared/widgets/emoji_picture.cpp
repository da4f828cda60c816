/*
 * Paints a square emoji widget from a process-wide map of loaded pictures, with a font glyph as
 * the fallback. The constructor reads an address from the configuration; the first widget to ask
 * for that address starts a detached load, and widgets created while it runs join the entry's
 * waiting list. When the load ends, its outcome is stored and the waiting widgets are repainted.
 * The map has no lock, so all of this belongs on the GUI thread.
 */
#include "shared/widgets/emoji_picture.h"

#include "core/errors/detached_task.h"
#include "core/helpers/log_helper.h"
#include "platform/config/app_config.h"
#include "shared/services/network_image_loader.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPointer>

#include <utility>

namespace {

enum class EmojiPictureState { loading, loaded, unavailable };

struct EmojiPictureEntry {
    EmojiPictureState state = EmojiPictureState::loading;
    QImage image;
    QList<QPointer<EmojiPicture>> waiting;
};

// One entry per address for the whole process: pictures recur in lists and on every visit of a screen.
QHash<QString, EmojiPictureEntry>& emojiPictures() {
    static QHash<QString, EmojiPictureEntry> pictures;
    return pictures;
}

QCoro::Task<> loadEmojiPicture(QString address) {
    const QUrl url(address);
    const NetworkImage loaded = co_await NetworkImageLoader::shared().load(url);
    // Looked up only after the await: widgets created meanwhile may insert other addresses, and a
    // rehash would invalidate a reference taken earlier.
    EmojiPictureEntry& entry = emojiPictures()[address];
    if (loaded.isOk()) {
        entry.image = loaded.image;
        entry.state = EmojiPictureState::loaded;
    } else {
        logWarning(QStringLiteral("An emoji picture could not be loaded: ") + loaded.error);
        // The entry stays in the map, so later widgets for this address show the emoji without
        // another load.
        entry.state = EmojiPictureState::unavailable;
    }
    const QList<QPointer<EmojiPicture>> waiting = std::exchange(entry.waiting, {});
    for (const QPointer<EmojiPicture>& picture : waiting) {
        if (picture) {
            picture->update();
        }
    }
}

}  // namespace

EmojiPicture::EmojiPicture(const char* configKey, QString emoji, int side, QWidget* parent)
    : QWidget(parent), m_emoji(std::move(emoji)) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    const QString address = AppConfig::current().value(configKey);
    if (!NetworkImageLoader::isLoadableAddress(QUrl(address))) {
        return;
    }
    m_address = address;
    QHash<QString, EmojiPictureEntry>& pictures = emojiPictures();
    const bool firstAsk = !pictures.contains(address);
    EmojiPictureEntry& entry = pictures[address];
    if (entry.state == EmojiPictureState::loading) {
        // Joins the list before the load starts, so that a load finishing at once still finds this
        // widget.
        entry.waiting.append(this);
    }
    if (firstAsk) {
        detach(loadEmojiPicture(address));
    }
}

EmojiPicture::~EmojiPicture() = default;

bool EmojiPicture::showsPicture() const {
    const auto entry = emojiPictures().constFind(m_address);
    return !m_address.isEmpty() && entry != emojiPictures().constEnd() &&
           entry->state == EmojiPictureState::loaded;
}

void EmojiPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (showsPicture()) {
        const QImage& image = emojiPictures().constFind(m_address)->image;
        // Fits the picture inside the widget in its own proportions: an 80 x 40 image in a 40 x 40
        // widget is drawn 40 x 20 from (0, 10).
        const QSize fitted = image.size().scaled(size(), Qt::KeepAspectRatio);
        painter.drawImage(
            QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), image);
        return;
    }
    QFont font(QStringLiteral("Noto Color Emoji"));
    font.setPixelSize(height() * 3 / 4);
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, m_emoji);
}
