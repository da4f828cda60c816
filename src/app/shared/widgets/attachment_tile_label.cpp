/*
 * Shows text in at most a given number of lines and cuts the rest with an ellipsis. The full text
 * is kept apart from what the label displays, and refit() derives the displayed text from it again
 * after a change of text, width or font. Style changes reach refit() through the font change they
 * cause.
 */
#include "shared/widgets/attachment_tile_label.h"

#include "shared/widgets/attachment_tile_style.h"
#include "start/theme/theme_scope.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextLayout>

AttachmentTileLabel::AttachmentTileLabel(const QString& objectName, int maxLines, Style style,
                                         QWidget* parent)
    : QLabel(parent), m_maxLines(qMax(1, maxLines)), m_style(std::move(style)) {
    setObjectName(objectName);
    setWordWrap(m_maxLines > 1);
    setTextFormat(Qt::PlainText);
    applyStyle();
}

bool AttachmentTileLabel::event(QEvent* event) {
    const QEvent::Type type = event->type();
    // The style is looked up through the widget, so it is applied again when the theme, or the
    // parent it may come from, changes.
    if (type == ZunoThemeChangeEvent::type() || type == QEvent::Polish || type == QEvent::ParentChange) {
        applyStyle();
    }
    return QLabel::event(event);
}

void AttachmentTileLabel::applyStyle() {
    QFont styled = AttachmentTileStyle::font(this, m_style.size, m_style.weight);
    styled.setItalic(m_style.italic);
    setFont(styled);
    if (m_style.color) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, m_style.color(this));
        setPalette(palette);
    }
}

void AttachmentTileLabel::setFullText(const QString& text) {
    m_fullText = text;
    refit();
}

QSize AttachmentTileLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    // A single line asks for the width of the full text, not the cut one, so a layout with room
    // can show it whole.
    if (m_maxLines == 1 || width() <= 0) {
        return {metrics.horizontalAdvance(m_fullText), metrics.lineSpacing()};
    }
    const int textHeight = metrics.boundingRect(0, 0, width(), 0, Qt::TextWordWrap, text()).height();
    // With a line spacing of 16 and two lines allowed, the height is at most 32.
    return {width(), qMin(textHeight, metrics.lineSpacing() * m_maxLines)};
}

QSize AttachmentTileLabel::minimumSizeHint() const {
    // A minimum width of zero lets a layout squeeze the label, which is what makes the text get
    // cut.
    return {0, QFontMetrics(font()).lineSpacing()};
}

void AttachmentTileLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refit();
}

void AttachmentTileLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        refit();
    }
}

// Lays the text out line by line in the label's width; when it needs more than the allowed lines, the last
// one takes the rest, cut with an ellipsis, and the label shows exactly those lines.
void AttachmentTileLabel::refit() {
    const int lineWidth = width();
    m_whole = true;
    // Before the first layout there is no width to fit to, so the text is set whole; the resize
    // fits it later.
    if (lineWidth <= 0 || m_fullText.isEmpty()) {
        setText(m_fullText);
        return;
    }
    const QFontMetrics metrics(font());
    QTextLayout layout(m_fullText, font());
    layout.beginLayout();
    QStringList lines;
    for (int line = 0; line < m_maxLines; ++line) {
        QTextLine textLine = layout.createLine();
        if (!textLine.isValid()) {
            break;
        }
        textLine.setLineWidth(lineWidth);
        const QString rest = m_fullText.mid(textLine.textStart());
        // On the last allowed line everything left is measured: with a width of 100, a rest of 180
        // is cut to 100, while one of 90 is kept.
        if (line == m_maxLines - 1 && metrics.horizontalAdvance(rest) > lineWidth) {
            lines << metrics.elidedText(rest, Qt::ElideRight, lineWidth);
            m_whole = false;
        } else {
            lines << m_fullText.mid(textLine.textStart(), textLine.textLength()).trimmed();
        }
    }
    layout.endLayout();
    // Text that fits is handed over unbroken for QLabel to wrap; cut text needs its line breaks
    // fixed so the ellipsis stays on the last line.
    setText(m_whole ? m_fullText : lines.join(u'\n'));
    updateGeometry();
}
