/*
 * Finds a picture for an attachment and paints it in a rounded square. The constructor starts
 * load(), which tries the embedded bytes, then the network or a file, and reports each outcome
 * through setContent(). That one method keeps the picture, the placeholder child and the signal in
 * step, while paintEvent() draws either the picture or the background behind the placeholder.
 */
#include "shared/widgets/attachment_thumbnail_widget.h"

#include "data/services/attachment_link_service.h"
#include "shared/services/network_image_loader.h"
#include "shared/utils/haptic_utils.h"
#include "shared/widgets/attachment_tile_icon.h"
#include "shared/widgets/attachment_tile_style.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/zuno_loading.h"
#include "start/theme/zuno_context_extension.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Decodes no more pixels than the square shows on a doubled-density screen.
QImage readThumbnailFile(const QString& path, const QSize& box, Qt::AspectRatioMode fit) {
    // For a 150x150 box that is to be covered, the target is 300x300, so a 4000x3000 picture is
    // decoded at 400x300. A 200x100 picture would have to grow to 600x300 and is therefore read at
    // its own size. When the format does not tell its size beforehand, the picture is read
    // unscaled; a failed read gives a null image.
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid()) {
        const QSize wanted = full.scaled(box * 2, fit);
        if (wanted.width() < full.width()) {
            reader.setScaledSize(wanted);
        }
    }
    return reader.read();
}

}  // namespace

AttachmentThumbnailWidget::AttachmentThumbnailWidget(Options options, QWidget* parent)
    : ZunoWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("attachmentThumbnail"));
    setFixedSize(m_options.size);
    setCursor(Qt::PointingHandCursor);
    // Bytes and files are decoded before the constructor returns, when no outside slot can be
    // connected yet, so a creator has to read content() for the first state instead of waiting for
    // contentChanged.
    load();
}

void AttachmentThumbnailWidget::load() {
    // Missing, empty or undecodable bytes are no error yet; the display source is tried next.
    if (m_options.attachment.thumbnailData && !m_options.attachment.thumbnailData->isEmpty()) {
        const QImage thumbnail = QImage::fromData(*m_options.attachment.thumbnailData);
        if (!thumbnail.isNull()) {
            setContent(Content::image, thumbnail);
            return;
        }
    }
    // Only the first four letters are compared, so "https" addresses load over the network too.
    if (m_options.displayUrl.startsWith(u"http")) {
        setContent(Content::loading);
        loadFromNetwork();
        return;
    }
    // An empty source and an unreadable file both end as a null picture, which selects the error
    // placeholder.
    const QImage picture = m_options.displayUrl.isEmpty()
                               ? QImage()
                               : readThumbnailFile(m_options.displayUrl, m_options.size, m_options.fit);
    setContent(picture.isNull() ? Content::error : Content::image, picture);
}

void AttachmentThumbnailWidget::loadFromNetwork() {
    NetworkImageLoader& loader = m_options.loader ? *m_options.loader : NetworkImageLoader::shared();
    // The lambda captures nothing and takes its values as parameters, because parameters are
    // copied into the coroutine's frame while captures would die with the temporary lambda. The
    // widget may be destroyed during either wait, so the guarded pointer is tested after each one.
    // The loader is a plain reference and must outlive the download.
    [](QPointer<AttachmentThumbnailWidget> self, NetworkImageLoader& loader,
       QUrl address) -> QCoro::Task<void> {
        QUrl fetchable = co_await AttachmentLinkService::fetchableAddress(std::move(address));
        if (!self) {
            co_return;
        }
        QCoro::Task<NetworkImage> loading = loader.load(std::move(fetchable));
        const NetworkImage loaded = co_await loading;
        if (!self) {
            co_return;
        }
        self->setContent(loaded.isOk() ? Content::image : Content::error, loaded.image);
    }(this, loader, QUrl(m_options.displayUrl));
}

void AttachmentThumbnailWidget::setContent(Content content, QImage image) {
    // Without an image argument this drops the previous picture. The signal comes last, so its
    // receivers see the new picture and placeholder, and it is left out when the state stays the
    // same.
    m_image = std::move(image);
    const bool changed = content != m_content;
    m_content = content;
    buildPlaceholder();
    update();
    if (changed) {
        Q_EMIT contentChanged(content);
    }
}

void AttachmentThumbnailWidget::buildPlaceholder() {
    // Deleting the placeholder also deletes its spinner, icon and text. The pointer is cleared
    // because the image state returns without making a new one.
    delete m_placeholder;
    m_placeholder = nullptr;
    if (m_content == Content::image) {
        return;
    }
    m_placeholder = new QWidget(this);
    // Lets clicks through to the square, so it can be tapped while loading or after an error.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder->setGeometry(rect());
    auto* column = new QVBoxLayout(m_placeholder);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(4);
    column->addStretch();
    if (m_content == Content::loading) {
        auto* spinner = new ZunoLoading(12, m_placeholder);
        spinner->setObjectName(QStringLiteral("thumbnailSpinner"));
        column->addWidget(spinner, 0, Qt::AlignHCenter);
    } else {
        column->addWidget(
            new AttachmentTileIcon(QStringLiteral("thumbnailErrorIcon"), ZunoGlyph::brokenImage, 32,
                                   AttachmentTileStyle::onErrorContainerColor, m_placeholder),
            0, Qt::AlignHCenter);
    }
    const bool loading = m_content == Content::loading;
    ElidedLabel* text = AttachmentTileStyle::label(
        QStringLiteral("thumbnailPlaceholderText"),
        loading ? QStringLiteral("Loading...") : QStringLiteral("Image Error"), 1,
        {AttachmentTileStyle::kSmallTextSize, 400, false,
         loading ? AttachmentTileStyle::onSurfaceVariantColor : AttachmentTileStyle::onErrorContainerColor},
        m_placeholder);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch();
    // A child added to a parent that is already visible stays hidden until shown, as happens when
    // a download fails.
    m_placeholder->show();
}

void AttachmentThumbnailWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    QPainterPath clip;
    clip.addRoundedRect(box, AttachmentTileStyle::kRadius, AttachmentTileStyle::kRadius);
    painter.setClipPath(clip);
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    if (m_content == Content::image) {
        // Covering a 150x150 box, a 400x300 picture is drawn at 200x150 from x = -25, and the clip
        // cuts 25 pixels off each side.
        const QSizeF drawn = QSizeF(m_image.size()).scaled(box.size(), m_options.fit);
        const QRectF target(box.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn);
        painter.drawImage(target, m_image);
    } else {
        painter.fillRect(
            box, m_content == Content::error ? colors.errorContainer : colors.surfaceContainerHighest());
    }
    // The border is drawn unclipped, so the rounded path does not cut into its outline.
    painter.setClipping(false);
    AttachmentTileStyle::paintBorder(painter, box, this);
}

void AttachmentThumbnailWidget::mouseReleaseEvent(QMouseEvent* event) {
    // After a press here the release arrives even if the pointer has left the square; dragging out
    // thus cancels the tap.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        return;
    }
    HapticUtils::lightFeedback();
    if (m_options.onTap) {
        m_options.onTap();
    }
}
