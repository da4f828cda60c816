/*
 * Paints a picture, its placeholder or an error in a box that boxFor() works out from the current
 * mode. The setters switch the mode, then ask for a new layout and a repaint. Height, size hint
 * and painting go through the same boxFor(), so the space requested and the box drawn agree for a
 * given width. Taps are reported in picture mode alone.
 */
#include "features/home/chat/chat_picture.h"

#include "features/home/chat/chat_bubble_style.h"
#include "start/theme/zuno_context_extension.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kPictureCorner = 12;
constexpr QSize kPlaceholderBox{200, 150};

}  // namespace

ChatPicture::ChatPicture(QSize maxSize, QWidget* parent) : QWidget(parent), m_maxSize(maxSize) {
    // The fixed vertical policy keeps a layout from stretching the widget beyond the height
    // boxFor() gives.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ChatPicture::setImage(const QImage& image) {
    m_image = image;
    // A null image returns the widget to its placeholder and not to an error.
    m_mode = image.isNull() ? Mode::placeholder : Mode::picture;
    m_errorText.clear();
    setCursor(Qt::PointingHandCursor);
    updateGeometry();
    update();
}

void ChatPicture::showErrorBox(const QString& text, QSize box) {
    // m_image is left alone, so image() still returns the last picture set while an error is
    // shown.
    m_mode = Mode::errorBox;
    m_errorText = text;
    m_errorBox = box;
    updateGeometry();
    update();
}

void ChatPicture::showErrorText(const QString& text) {
    m_mode = Mode::errorText;
    m_errorText = text;
    updateGeometry();
    update();
}

QSize ChatPicture::boxFor(int width) const {
    switch (m_mode) {
        case Mode::picture: {
            // Scales down but never up. With a maximum of 300x200 and a width of 240, a 1200x600
            // picture becomes 240x120, while one of 100x50 keeps its size.
            const QSize bound(qMin(m_maxSize.width(), qMax(width, 1)), m_maxSize.height());
            QSize fitted = m_image.size();
            if (fitted.width() > bound.width() || fitted.height() > bound.height()) {
                fitted.scale(bound, Qt::KeepAspectRatio);
            }
            // Scaling a very flat picture can round a side to 0: 5000x2 at width 240 gives 240x0,
            // raised here to 240x1.
            return fitted.expandedTo(QSize(1, 1));
        }
        case Mode::errorBox:
            return m_errorBox.boundedTo(QSize(qMax(width, 1), m_errorBox.height()));
        case Mode::errorText: {
            const QFontMetrics metrics(font());
            return {qMin(metrics.horizontalAdvance(m_errorText) + 2, qMax(width, 1)), metrics.height()};
        }
        case Mode::placeholder:
            break;
    }
    return kPlaceholderBox.boundedTo(QSize(qMax(width, 1), kPlaceholderBox.height()));
}

int ChatPicture::heightForWidth(int width) const {
    return boxFor(width).height();
}

QSize ChatPicture::sizeHint() const {
    return boxFor(m_maxSize.width());
}

QSize ChatPicture::minimumSizeHint() const {
    return {1, 1};
}

void ChatPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect box(QPoint(0, 0), boxFor(width()));
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    QPainterPath rounded;
    rounded.addRoundedRect(box, kPictureCorner, kPictureCorner);
    switch (m_mode) {
        case Mode::picture: {
            painter.setClipPath(rounded);
            // Cover the box: the picture fills it, cut where its proportions differ.
            const QSize covered = m_image.size().scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            // Centred on the box, so what hangs over is cut evenly on both sides by the clip path.
            // For the 240x1 box of a 5000x2 picture, the covering size is 2500x1.
            const QRect target(box.center() - QPoint(covered.width() / 2, covered.height() / 2), covered);
            painter.drawImage(target, m_image);
            break;
        }
        case Mode::errorBox:
            painter.fillPath(rounded, colors.errorContainer);
            painter.setPen(colors.onErrorContainer);
            painter.drawText(box, Qt::AlignCenter, m_errorText);
            break;
        case Mode::errorText:
            painter.setPen(ChatBubbleStyle::errorRed(this));
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, m_errorText);
            break;
        case Mode::placeholder:
            painter.fillPath(rounded, ChatBubbleStyle::blend(colors.onSurface, colors.surface, 0.1));
            break;
    }
}

void ChatPicture::mouseReleaseEvent(QMouseEvent* event) {
    // Moving the pointer off the widget before letting go cancels the tap.
    if (m_mode == Mode::picture && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint())) {
        Q_EMIT tapped();
    }
}
