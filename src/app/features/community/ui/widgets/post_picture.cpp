/*
 * Loads a picture from an address and paints it as a cover of the widget's box with rounded
 * corners. setUrl takes a decoded copy from the shared loader's cache or starts a load, and both
 * paths end in showPicture, which sets the phase that paintEvent reads. The cropped pixmap is made
 * on the first paint that needs it and dropped when the picture or the size changes, so ordinary
 * repaints only copy it.
 */
#include "features/community/ui/widgets/post_picture.h"

#include "shared/services/network_image_loader.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_loading.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kPictureSpinnerSize = 32;
constexpr double kPictureGlyphSize = 40;

}  // namespace

PostPicture::PostPicture(Options options, QWidget* parent)
    : ZunoWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("postPicture"));
    if (!m_options.placeholderColor.isValid()) {
        m_options.placeholderColor = QColor(0xE0, 0xE0, 0xE0);
    }
    m_spinner = new ZunoLoading(kPictureSpinnerSize / 2.0, this);
    m_spinner->setObjectName(QStringLiteral("postPictureSpinner"));
    m_spinner->setColor(QColor(0x75, 0x75, 0x75));
    if (m_options.onTap) {
        setCursor(Qt::PointingHandCursor);
        AccessibleControl::describe(this, QAccessible::Button, [this] { m_options.onTap(); });
    }
}

void PostPicture::setUrl(const QString& url) {
    // A failed address passes this check, so setting the same one again is a retry.
    if (url == m_url && m_phase != Phase::failed) {
        return;
    }
    m_url = url;
    m_fitted = QPixmap();
    const QUrl address(url);
    // The bound is in device pixels: 700 by 450 at a ratio of 2 asks for 1400 by 900.
    const QSize bound = m_options.decodeBound * devicePixelRatioF();
    NetworkImageLoader& loader = NetworkImageLoader::shared();
    if (const std::optional<QImage> cached = loader.cachedScaled(address, bound)) {
        // A cached picture skips the loading phase, so the spinner does not flash.
        showPicture(*cached);
        return;
    }
    m_phase = Phase::loading;
    m_image = QImage();
    m_spinner->show();
    update();
    loader.loadScaled(address, bound, this, [this, url](const QImage& image) {
        // A later address replaced this one while it loaded.
        if (url == m_url) {
            showPicture(image);
        }
    });
}

void PostPicture::showPicture(const QImage& image) {
    m_image = image;
    // A null image means the load failed; the phase then lets setUrl try the same address again.
    m_phase = image.isNull() ? Phase::failed : Phase::shown;
    m_fitted = QPixmap();
    m_spinner->setVisible(m_phase == Phase::loading);
    update();
}

void PostPicture::placeSpinner() {
    m_spinner->setGeometry((width() - kPictureSpinnerSize) / 2, (height() - kPictureSpinnerSize) / 2,
                           kPictureSpinnerSize, kPictureSpinnerSize);
}

void PostPicture::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    m_fitted = QPixmap();
    placeSpinner();
}

void PostPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, m_options.radius, m_options.radius);
    if (m_phase != Phase::shown) {
        painter.fillPath(shape, m_options.placeholderColor);
        if (m_phase == Phase::failed) {
            const QRectF glyph(box.center().x() - kPictureGlyphSize / 2,
                               box.center().y() - kPictureGlyphSize / 2, kPictureGlyphSize,
                               kPictureGlyphSize);
            ZunoGlyphs::paint(painter, ZunoGlyph::image, glyph, QColor(0x75, 0x75, 0x75));
        }
        return;
    }
    const double ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    // Sizes are compared in device pixels, so a change of the screen's ratio also makes a new
    // pixmap. An empty widget is skipped because there is nothing to scale to.
    if (m_fitted.size() != pixels && !pixels.isEmpty()) {
        m_fitted = roundedCover(pixels, ratio, shape);
    }
    painter.drawPixmap(QPointF(0, 0), m_fitted);
}

QPixmap PostPicture::roundedCover(QSize pixels, double ratio, const QPainterPath& shape) const {
    // Expanding fills both sides and leaves an overhang: an 800 by 400 picture for 300 by 300
    // becomes 600 by 300, and the source rectangle below starts at x = 150.
    QImage cover = m_image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    cover.setDevicePixelRatio(ratio);
    QImage rounded(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that the clip shape, given in widget coordinates, fits the
    // device pixels.
    rounded.setDevicePixelRatio(ratio);
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(shape);
    painter.drawImage(QPointF(0, 0), cover,
                      QRectF((cover.width() - pixels.width()) / 2, (cover.height() - pixels.height()) / 2,
                             pixels.width(), pixels.height()));
    painter.end();
    return QPixmap::fromImage(std::move(rounded));
}

void PostPicture::mousePressEvent(QMouseEvent* event) {
    // A press that cannot become a tap goes to the base class instead of being kept here.
    m_pressed = event->button() == Qt::LeftButton && m_options.onTap;
    if (!m_pressed) {
        ZunoWidget::mousePressEvent(event);
    }
}

void PostPicture::mouseReleaseEvent(QMouseEvent* event) {
    const bool tapped = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tapped) {
        m_options.onTap();
    }
}
