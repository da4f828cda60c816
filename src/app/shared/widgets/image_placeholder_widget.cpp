/*
 * Draws a rounded gradient square with a single initial. The constructor reduces the text to that
 * initial and fixes the size, so painting only has to combine them with the current theme. The
 * drawing goes through m_drawing together with a key built from the colours, the font and the
 * initial.
 */
#include "shared/widgets/image_placeholder_widget.h"

#include "start/theme/zuno_context_extension.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

ImagePlaceholderWidget::ImagePlaceholderWidget(double size, QString text, double radius, QWidget* parent)
    : ZunoWidget(parent), m_size(size), m_radius(radius), m_initial(initialFor(text)) {
    setObjectName(QStringLiteral("imagePlaceholder"));
    // A size of 12.3 gives 24.6, rounded to a side of 25; the lower bound keeps a zero or negative
    // size at one pixel.
    const int side = qMax(1, qRound(size * 2));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

QString ImagePlaceholderWidget::initialFor(const QString& text) {
    if (text.isEmpty()) {
        return QStringLiteral("?");
    }
    // A character as a reader sees it: a surrogate pair or a letter with its combining marks stays whole.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    // When no boundary is reported the result is -1, and one code unit is taken. Upper-casing can
    // lengthen the initial: "ß" becomes "SS".
    const qsizetype end = graphemes.toNextBoundary();
    return text.left(end > 0 ? end : 1).toUpper();
}

void ImagePlaceholderWidget::paintEvent(QPaintEvent*) {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    // Scaled for the display type like every other text of the kit.
    const ZunoTextStyle style =
        ZunoContextExtension::textTheme(this).bodyLarge.withSize(m_size).withWeight(700);
    const QFont font = ZunoContextExtension::font(this, style);
    // Radius and widget size are left out, as nothing in this class changes them after
    // construction.
    const QString key = QStringList{scheme.primary.name(QColor::HexArgb),
                                    scheme.secondary.name(QColor::HexArgb), font.key(), m_initial}
                            .join(u' ');
    QPainter painter(this);
    m_drawing.draw(painter, this, key, [&](QPainter& canvas) {
        canvas.setRenderHint(QPainter::Antialiasing);
        QColor from = scheme.primary;
        from.setAlphaF(0.2f);
        QColor to = scheme.secondary;
        to.setAlphaF(0.2f);
        QLinearGradient fill(rect().topLeft(), rect().bottomRight());
        fill.setColorAt(0, from);
        fill.setColorAt(1, to);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        canvas.fillPath(box, fill);
        canvas.setFont(font);
        canvas.setPen(scheme.primary);
        canvas.drawText(rect(), Qt::AlignCenter, m_initial);
    });
}
