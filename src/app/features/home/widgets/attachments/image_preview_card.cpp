/*
 * Shows an image attachment as a picture filling a rounded card, with its name and size over a
 * dark gradient at the bottom. loadPicture runs once in the constructor and settles m_content,
 * which decides whether a state icon and text are created and what paintEvent draws as background.
 * setBusy, applyTheme and resizing all lead to placeParts, which positions the children and fixes
 * their stacking order. paintEvent then takes the start of the gradient from the name label's
 * position.
 */
#include "features/home/widgets/attachments/image_preview_card.h"

#include "features/home/widgets/attachments/preview_card_parts.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kImageCardInset = 6;
constexpr int kImageCaptionPadding = 8;
constexpr double kImageStateIconSize = 24;
// Pictures are decoded no larger than this, a few times the card, so a huge photo costs little.
constexpr int kImagePreviewDecodeLimit = 512;

// The reader reports the size without decoding the pixels, so a large picture can be scaled while
// it is read: 4000 x 3000 becomes 512 x 384. Smaller pictures keep their size, and when the size
// is unknown the picture is read unscaled.
QImage decodePreviewPicture(QImageReader& reader) {
    // Applies the orientation stored in the file. Because the limit is square, a picture that is
    // turned by 90 degrees still fits it.
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() &&
        (full.width() > kImagePreviewDecodeLimit || full.height() > kImagePreviewDecodeLimit)) {
        reader.setScaledSize(
            full.scaled(kImagePreviewDecodeLimit, kImagePreviewDecodeLimit, Qt::KeepAspectRatio));
    }
    return reader.read();
}

}  // namespace

ImagePreviewCard::ImagePreviewCard(AttachmentModel attachment, std::function<void()> onRemove, double width,
                                   double height, bool isBusy, QWidget* parent)
    : ZunoWidget(parent), m_attachment(std::move(attachment)), m_onRemove(std::move(onRemove)) {
    setObjectName(QStringLiteral("imagePreviewCard"));
    setFixedWidth(qRound(width));
    setMaximumHeight(qRound(height));
    // This has to come before the children are made, because m_content decides below whether the
    // state icon and text exist.
    loadPicture();

    m_name = new QLabel(this);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setObjectName(QStringLiteral("previewName"));
    m_size = new QLabel(m_attachment.formattedSize(), this);
    m_size->setTextFormat(Qt::PlainText);
    m_size->setObjectName(QStringLiteral("previewSize"));
    // The icon and its text are created together or not at all, so later code tests just one of
    // the two pointers.
    if (m_content != Content::picture) {
        ZunoSVGIcon::Options icon;
        icon.size = kImageStateIconSize;
        icon.glyph = m_content == Content::error ? ZunoGlyph::error : ZunoGlyph::image;
        m_stateIcon = new ZunoSVGIcon(icon, this);
        m_stateIcon->setObjectName(QStringLiteral("previewStateIcon"));
        m_stateText = new QLabel(m_content == Content::error ? QStringLiteral("Failed to load")
                                                             : m_attachment.fileExtension().toUpper(),
                                 this);
        m_stateText->setTextFormat(Qt::PlainText);
        m_stateText->setObjectName(QStringLiteral("previewStateText"));
        m_stateText->setAlignment(Qt::AlignCenter);
    }
    if (m_onRemove) {
        m_remove = makePreviewRemoveButton(this, m_onRemove, true);
    }
    // The white spinner colour is final here: applyTheme leaves it alone, as the veil darkens the
    // picture in every theme.
    m_veil = new PreviewBusyVeil(0.3, Qt::white, this);
    setBusy(isBusy);
    applyTheme();
}

void ImagePreviewCard::setBusy(bool busy) {
    m_busy = busy;
    m_veil->setVisible(busy);
    if (m_remove) {
        m_remove->setVisible(!busy);
    }
    placeParts();
}

void ImagePreviewCard::loadPicture() {
    // An empty byte array counts as no thumbnail and falls through to the paths. The decode limit
    // applies only to pictures read from a path.
    if (m_attachment.thumbnailData && !m_attachment.thumbnailData->isEmpty()) {
        m_picture = QImage::fromData(*m_attachment.thumbnailData);
    } else {
        // The attachment's own path is used only when thumbnailPath holds no value.
        const QString path = m_attachment.thumbnailPath.value_or(m_attachment.path);
        if (path.isEmpty()) {
            // Placeholder means there was nothing to read, while error means that a read was tried
            // and gave a null image.
            m_content = Content::placeholder;
            return;
        }
        QImageReader reader(path);
        m_picture = decodePreviewPicture(reader);
    }
    m_content = m_picture.isNull() ? Content::error : Content::picture;
}

void ImagePreviewCard::applyTheme() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& text = ZunoContextExtension::textTheme(this);
    m_name->setFont(ZunoContextExtension::font(this, text.bodySmall.withWeight(500)));
    // The caption is white in every theme because it lies on the dark gradient from paintEvent.
    setLabelTextColor(m_name, Qt::white);
    m_size->setFont(ZunoContextExtension::font(this, text.bodySmall.withSize(10)));
    setLabelTextColor(m_size, withOpacity(Qt::white, 0.8));
    if (m_stateText) {
        const QColor stateColor = m_content == Content::error ? colors.error : colors.onSurfaceVariant;
        // The cast holds because the constructor assigns nothing but a ZunoSVGIcon to m_stateIcon.
        static_cast<ZunoSVGIcon*>(m_stateIcon)->setColor(stateColor);
        m_stateText->setFont(ZunoContextExtension::font(this, text.labelSmall));
        setLabelTextColor(m_stateText, stateColor);
    }
    placeParts();
    update();
}

void ImagePreviewCard::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    placeParts();
}

void ImagePreviewCard::placeParts() {
    const int inner = width() - 2 * kImageCaptionPadding;
    m_name->setText(m_name->fontMetrics().elidedText(m_attachment.name, Qt::ElideRight, inner));
    const int sizeHeight = m_size->sizeHint().height();
    const int nameHeight = m_name->sizeHint().height();
    // The caption is stacked upwards from the bottom edge, so the size is placed first and the
    // name is put on top of it. With height 120, a size line of 14 and a name line of 18, the size
    // lands at y 98 and the name at y 80.
    m_size->setGeometry(kImageCaptionPadding, height() - kImageCaptionPadding - sizeHeight, inner,
                        sizeHeight);
    m_name->setGeometry(kImageCaptionPadding, m_size->y() - nameHeight, inner, nameHeight);
    if (m_stateIcon) {
        const int textHeight = m_stateText->sizeHint().height();
        const int block = int(kImageStateIconSize) + 4 + textHeight;
        // Centres the icon and text in the space above the name. With the name at y 80 and a text
        // height of 14, the block is 24 + 4 + 14 = 42 and starts at 19. In a very low card the
        // minimum of 4 keeps the icon from sliding off the top.
        const int top = std::max(4, (m_name->y() - block) / 2);
        m_stateIcon->move((width() - int(kImageStateIconSize)) / 2, top);
        m_stateText->setGeometry(4, top + int(kImageStateIconSize) + 4, width() - 8, textHeight);
    }
    if (m_remove) {
        m_remove->move(width() - kImageCardInset - m_remove->width(), kImageCardInset);
        m_remove->raise();
    }
    m_veil->setGeometry(rect());
    // Raised last, so the veil covers the remove control and the captions as well.
    m_veil->raise();
}

void ImagePreviewCard::paintEvent(QPaintEvent*) {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kPreviewCardRadius, kPreviewCardRadius);
    // The clip rounds everything painted after it, including the backgrounds and the caption
    // gradient.
    painter.setClipPath(clip);
    switch (m_content) {
        case Content::picture: {
            // Cover: the picture fills the card and its overflow is cut off evenly on both sides.
            const QSizeF covered =
                QSizeF(m_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
            // The offset is negative along the overflowing side: a 400 x 200 picture in a 100 x
            // 100 card is scaled to 200 x 100 and drawn from x -50.
            const QRectF target(QPointF((width() - covered.width()) / 2, (height() - covered.height()) / 2),
                                covered);
            painter.drawImage(target, m_picture);
            break;
        }
        case Content::placeholder:
            painter.fillRect(rect(), colors.surface);
            break;
        case Content::error:
            painter.fillRect(rect(), colors.surface);
            painter.fillRect(rect(), withOpacity(colors.errorContainer, 0.1));
            break;
    }
    // Runs from one padding above the name down to the bottom edge. It is painted over all three
    // states, so the white caption has a dark ground without a picture too. The filled rectangle
    // reaches below the card, where the clip cuts it off.
    QLinearGradient caption(0, m_name->y() - kImageCaptionPadding, 0, height());
    caption.setColorAt(0, Qt::transparent);
    caption.setColorAt(1, withOpacity(Qt::black, 0.7));
    painter.fillRect(QRectF(0, m_name->y() - kImageCaptionPadding, width(), height()), caption);
}
