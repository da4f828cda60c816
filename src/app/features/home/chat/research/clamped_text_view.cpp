/*
 * Wraps text and shows at most m_maxLines lines of it. wrappedLines() gives the full wrapping,
 * shownLines() cuts it, and both the height and the painting use shownLines(), so they agree on
 * the lines. Nothing is cached: each call wraps the text again. A change of text or font asks for
 * a new layout, while colour and alignment just repaint.
 */
#include "features/home/chat/research/clamped_text_view.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

ClampedTextView::ClampedTextView(int maxLines, QWidget* parent) : QWidget(parent), m_maxLines(maxLines) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedTextView::setText(const QString& text) {
    m_text = text;
    updateGeometry();
    update();
}

void ClampedTextView::setTextFont(const QFont& font) {
    m_font = font;
    updateGeometry();
    update();
}

void ClampedTextView::setTextColor(const QColor& color) {
    m_color = color;
    update();
}

void ClampedTextView::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

QStringList ClampedTextView::wrappedLines(int width) const {
    QStringList lines;
    const QString text = QString(m_text).replace(u'\t', u' ');
    // QTextLayout does not break at a newline character, so each paragraph gets a layout of its
    // own.
    for (const QString& paragraph : text.split(u'\n')) {
        QTextLayout layout(paragraph, m_font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width must be set before textLength() is read, as it decides where the line
            // ends. At least 1 keeps the layout valid for a widget without width.
            line.setLineWidth(std::max(1, width));
            lines.append(paragraph.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
        if (paragraph.isEmpty()) {
            lines.append(QString());
        }
    }
    return lines;
}

QStringList ClampedTextView::shownLines(int width) const {
    if (m_text.isEmpty()) {
        return {};
    }
    QStringList lines = wrappedLines(width);
    if (lines.size() <= m_maxLines) {
        return lines;
    }
    const QFontMetricsF metrics(m_font);
    const QString last = lines.at(m_maxLines - 1).trimmed();
    lines = lines.mid(0, m_maxLines - 1);
    // The ellipsis marks that more follows, also when the last shown line had room to spare.
    const double room = std::max(1.0, double(width) - metrics.horizontalAdvance(QStringLiteral(" …")));
    // elidedText() adds an ellipsis of its own when the line is too long; it is removed so that a
    // single one follows. An ellipsis in the line's own text goes too.
    lines.append(metrics.elidedText(last, Qt::ElideRight, room).replace(u'…', QString()).trimmed() +
                 QStringLiteral(" …"));
    return lines;
}

bool ClampedTextView::isCut() const {
    // Counts the uncut lines, since shownLines() stays within the limit.
    return wrappedLines(width()).size() > m_maxLines;
}

int ClampedTextView::heightForWidth(int width) const {
    // Empty text still takes the height of one line.
    const qsizetype lines = std::max<qsizetype>(1, shownLines(width).size());
    // Rounded up so the last line is not clipped: 2 lines of 14.4 need 28.8, giving 29.
    return int(std::ceil(QFontMetricsF(m_font).lineSpacing() * double(lines)));
}

QSize ClampedTextView::sizeHint() const {
    const QFontMetricsF metrics(m_font);
    double widest = 0;
    for (const QString& line : m_text.split(u'\n')) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    // The spare pixel keeps rounding from wrapping the widest line.
    const int width = int(std::ceil(widest)) + 1;
    return {width, heightForWidth(width)};
}

QSize ClampedTextView::minimumSizeHint() const {
    return {0, int(std::ceil(QFontMetricsF(m_font).lineSpacing()))};
}

void ClampedTextView::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setFont(m_font);
    painter.setPen(m_color);
    const QFontMetricsF metrics(m_font);
    double top = 0;
    for (const QString& line : shownLines(width())) {
        painter.drawText(QRectF(0, top, width(), metrics.lineSpacing()), int(m_alignment | Qt::AlignVCenter),
                         line);
        top += metrics.lineSpacing();
    }
}
