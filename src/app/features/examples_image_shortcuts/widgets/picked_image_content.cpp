/*
 * Shows a picked image cropped to a rounded box, decoding it on a worker thread at about the size
 * of the box. A new widget first looks in a cache shared by all instances; otherwise resizeEvent
 * starts decode(), which runs decodePicked on the worker, stores the outcome in the cache and
 * passes it to adopt(). paintEvent then draws by m_shown alone. The worker gets copies and touches
 * neither the widget nor the cache.
 */
#include "features/examples_image_shortcuts/widgets/picked_image_content.h"

#include "core/errors/detached_task.h"
#include "core/helpers/log_helper.h"
#include "features/examples_image_shortcuts/widgets/shortcut_pictures.h"
#include "shared/widgets/zuno_glyph.h"
#include "start/theme/zuno_context_extension.h"

#include <QBuffer>
#include <QCache>
#include <QCoroFuture>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent>

namespace {

// A picture a little larger than its box is fine; one much smaller would show blurred.
constexpr double kPickedRedecodeGrowth = 1.25;
// The cost of an entry is the byte size of its pixels, so this limits memory and not the number of
// pictures.
constexpr qsizetype kPickedCacheBytes = 96 * 1024 * 1024;

struct DecodedPicked {
    QImage picture;
    QString identity;
    PickedImageContent::Shown shown = PickedImageContent::Shown::noImage;
    QSize decodedFor;
};

QCache<QString, DecodedPicked>& pickedPictureCache() {
    static QCache<QString, DecodedPicked> cache(kPickedCacheBytes);
    return cache;
}

// Reads through `reader` scaled down (never up) to just cover `box`; a JPEG then decodes at a fraction
// of its size.
QImage readCovering(QImageReader& reader, QSize box) {
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && box.isValid() && !box.isEmpty()) {
        // The larger ratio makes both sides reach the box: a 4000 by 2000 picture for a 1000 by
        // 400 box gives max(0.25, 0.2) = 0.25 and is read at 1000 by 500.
        const double scale =
            std::max(double(box.width()) / full.width(), double(box.height()) / full.height());
        if (scale < 1) {
            reader.setScaledSize(QSize(std::max(1, int(std::ceil(full.width() * scale))),
                                       std::max(1, int(std::ceil(full.height() * scale)))));
        }
    }
    return reader.read();
}

// The picture in the Base64 text of `data` (after the last "," of a data URL, else all of it); null
// when that is no Base64 or no picture.
QImage decodeBase64Picture(const QString& data, QSize box) {
    const qsizetype comma = data.lastIndexOf(u',');
    const QByteArray text = (comma >= 0 ? data.mid(comma + 1) : data).toLatin1();
    // Without the abort flag Qt skips invalid characters, and damaged text would be decoded to
    // wrong bytes instead of being refused here.
    const QByteArray::FromBase64Result bytes =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes || bytes.decoded.isEmpty()) {
        return {};
    }
    QBuffer buffer;
    buffer.setData(bytes.decoded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readCovering(reader, box);
}

// An existing file comes first, and Base64 data is used only when the source allows it. With
// fileOnly a failure gives Shown::nothing, so no icon is drawn. Otherwise data that cannot be read
// gives brokenImage, and a record with neither file nor data gives noImage. The identity tells
// which way was taken, and box is returned even on failure so that coversWell can judge the
// result.
DecodedPicked decodePicked(const AttachmentModel& record, PickedImageContent::Source source, QSize box) {
    using Shown = PickedImageContent::Shown;
    if (!record.path.isEmpty() && QFileInfo::exists(record.path)) {
        QImageReader reader(record.path);
        const QImage picture = readCovering(reader, box);
        if (!picture.isNull()) {
            return {picture, QStringLiteral("file_") + record.path, Shown::picture, box};
        }
        if (source == PickedImageContent::Source::fileOnly) {
            return {{}, QStringLiteral("file_") + record.path, Shown::nothing, box};
        }
        const QString fallback = QStringLiteral("file_fallback_") + record.id;
        if (record.hasBase64Data()) {
            const QImage decoded = decodeBase64Picture(*record.base64Data, box);
            return {decoded, fallback, decoded.isNull() ? Shown::brokenImage : Shown::picture, box};
        }
        return {{}, fallback, Shown::brokenImage, box};
    }
    if (source == PickedImageContent::Source::fileOnly) {
        return {{}, QStringLiteral("no_image_") + record.id, Shown::nothing, box};
    }
    if (record.hasBase64Data()) {
        const QImage decoded = decodeBase64Picture(*record.base64Data, box);
        return {decoded, QStringLiteral("memory_fallback_") + record.id,
                decoded.isNull() ? Shown::brokenImage : Shown::picture, box};
    }
    return {{}, QStringLiteral("no_image_") + record.id, Shown::noImage, box};
}

// A result for a 400 by 180 box serves boxes up to 500 by 225, and any smaller one. An invalid
// decodedFor, as before the first decode, covers nothing.
bool coversWell(QSize decodedFor, QSize box) {
    return decodedFor.isValid() && box.width() <= decodedFor.width() * kPickedRedecodeGrowth &&
           box.height() <= decodedFor.height() * kPickedRedecodeGrowth;
}

}  // namespace

PickedImageContent::PickedImageContent(AttachmentModel record, std::optional<QString> logLine, double radius,
                                       QWidget* parent, Source source)
    : ZunoWidget(parent), m_record(std::move(record)), m_radius(radius), m_source(source) {
    if (logLine) {
        logDebug(*logLine);
    }
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const bool hasFile = !m_record.path.isEmpty() && QFileInfo::exists(m_record.path);
    const bool hasBase64 = m_source == Source::fileOrBase64 && m_record.hasBase64Data();
    // A provisional name judged without decoding; adopt() replaces it with the identity of what
    // was really read.
    setObjectName(hasFile     ? QStringLiteral("file_") + m_record.path
                  : hasBase64 ? QStringLiteral("memory_fallback_") + m_record.id
                              : QStringLiteral("no_image_") + m_record.id);
    // A cache hit settles inside the constructor, before a caller can connect to settled().
    if (const DecodedPicked* kept = pickedPictureCache().object(cacheKey())) {
        adopt(kept->picture, kept->identity, kept->shown);
        m_decodedFor = kept->decodedFor;
    }
}

QString PickedImageContent::cacheKey() const {
    // The same record can end differently under the two sources, so fileOnly results are kept
    // under a key of their own.
    return m_source == Source::fileOnly ? QStringLiteral("file_only_") + m_record.id : m_record.id;
}

// Widgets that already show a picture keep it, since each holds its own m_picture.
void PickedImageContent::clearCache() {
    pickedPictureCache().clear();
}

void PickedImageContent::adopt(const QImage& picture, const QString& identity, Shown shown) {
    m_picture = picture;
    m_shown = shown;
    setObjectName(identity);
    update();
    Q_EMIT settled();
}

void PickedImageContent::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    // Measured in device pixels: 200 by 180 at a ratio of 2 asks for 400 by 360.
    const QSize box = size() * devicePixelRatioF();
    // One decode runs at a time, and decode() checks the size again at its end, so a resize
    // skipped here is not lost. A failed result also counts as decoded and is not tried again
    // until the box outgrows it.
    if (m_decoding || box.isEmpty() || (m_shown != Shown::decoding && coversWell(m_decodedFor, box))) {
        return;
    }
    detach(decode(box));
}

QCoro::Task<> PickedImageContent::decode(QSize box) {
    QPointer self(this);
    m_decoding = true;
    const AttachmentModel record = m_record;
    const Source source = m_source;
    QFuture<DecodedPicked> decoding =
        QtConcurrent::run([record, source, box] { return decodePicked(record, source, box); });
    const DecodedPicked decoded = co_await decoding;
    // The widget may have been deleted during the wait, so no member may be touched before this
    // check.
    if (!self) {
        co_return;
    }
    m_decoding = false;
    m_decodedFor = decoded.decodedFor;
    // The cache owns this copy and deletes it at once if it costs more than the whole limit, so
    // the code below reads `decoded` instead. A failed decode has no bytes and is stored at cost
    // 1.
    pickedPictureCache().insert(cacheKey(), new DecodedPicked(decoded),
                                std::max<qsizetype>(1, decoded.picture.sizeInBytes()));
    adopt(decoded.picture, decoded.identity, decoded.shown);
    // The box may have grown while the picture was decoded.
    const QSize now = size() * devicePixelRatioF();
    if (!coversWell(m_decodedFor, now)) {
        detach(decode(now));
    }
}

void PickedImageContent::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_shown == Shown::picture) {
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.setClipPath(rounded);
        ShortcutPictures::drawCovering(painter, QRectF(rect()), m_picture);
        return;
    }
    // Nothing is drawn while decoding, so no icon flashes up before the picture.
    if (m_shown == Shown::decoding || m_shown == Shown::nothing) {
        return;
    }
    const double side = 40;
    // Centres the icon: in a 200 by 180 box its top left corner is at 80, 70.
    const QRectF icon(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
    ZunoGlyphs::paint(painter, m_shown == Shown::brokenImage ? ZunoGlyph::brokenImage : ZunoGlyph::image,
                      icon, ZunoContextExtension::colorScheme(this).onSurfaceVariant);
}
