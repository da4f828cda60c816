/*
 * Fits a text into a limited number of lines and lets the label take exactly the height these
 * need. elidedLines() does the wrapping and cutting; relayout() applies its result after a change
 * of text, width or font. The label keeps the full text apart from the shown one, so a wider label
 * can show more again.
 */
#include "shared/widgets/elided_label.h"

#include "shared/utils/plain_tool_tip.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

QStringList elidedLines(const QString& text, const QFont& font, int lineWidth, int maxLines, bool* cut) {
    QStringList lines;
    bool wasCut = false;
    if (lineWidth > 0 && !text.isEmpty()) {
        QString rest = text;
        // QTextLayout breaks lines at the separator character, not at a newline. One character
        // replaces one, so positions in the text stay the same.
        rest.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(rest, font);
        QTextOption wrapping;
        wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(wrapping);
        layout.beginLayout();
        while (lines.size() < maxLines) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            line.setLineWidth(lineWidth);
            // The last permitted line does not reach the end of the text, so everything from its
            // start on is joined into one line and elided. With two lines and enough width,
            // "a\nb\nc" becomes "a" and "b c", and the text counts as cut.
            if (lines.size() == maxLines - 1 && line.textStart() + line.textLength() < rest.size()) {
                QString last = rest.mid(line.textStart());
                last.replace(QChar::LineSeparator, QLatin1Char(' '));
                lines.append(QFontMetrics(font).elidedText(last.simplified(), Qt::ElideRight, lineWidth));
                wasCut = true;
                break;
            }
            lines.append(
                rest.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed());
        }
        layout.endLayout();
    }
    if (cut != nullptr) {
        *cut = wasCut;
    }
    return lines;
}

ElidedLabel::ElidedLabel(QString text, int maxLines, QWidget* parent)
    : QLabel(parent), m_fullText(std::move(text)), m_maxLines(std::max(1, maxLines)) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    relayout();
}

void ElidedLabel::setFullText(QString text) {
    m_fullText = std::move(text);
    relayout();
}

QSize ElidedLabel::sizeHint() const {
    // Rounded up: the lines are laid out at fractional widths, and a text one pixel short would be cut.
    const double first = QFontMetricsF(font()).horizontalAdvance(m_fullText.section(QLatin1Char('\n'), 0, 0));
    // Only the first paragraph is measured, unwrapped. The height is the current one, because
    // relayout() has already fixed it for the present width.
    return {int(std::ceil(first)), height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    relayout();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        relayout();
    }
}

void ElidedLabel::relayout() {
    const QFontMetrics metrics(font());
    const QStringList lines = width() > 0 ? elidedLines(m_fullText, font(), width(), m_maxLines, &m_elided)
                                          : QStringList{m_fullText};
    const QString shownText = lines.join(QLatin1Char('\n'));
    QLabel::setText(shownText);
    setToolTip(m_elided ? plainToolTip(m_fullText) : QString());
    setAccessibleName(m_fullText);
    // The height drawing the lines takes, descenders of the last one included.
    const int needed = std::max(
        metrics.lineSpacing(),
        metrics
            .boundingRect(QRect(0, 0, std::max(1, width()), 100000), Qt::AlignLeft | Qt::AlignTop, shownText)
            .height());
    // setFixedHeight() can cause a resize event, which calls relayout() again; this check ends
    // that round once the height fits. The minimum is compared too, as a height may match by
    // chance without having been fixed.
    if (height() != needed || minimumHeight() != needed) {
        setFixedHeight(needed);
    }
}
