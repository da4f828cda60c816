/*
 * Puts a plus glyph and the word "Add" in a row and runs the callback given at construction when
 * the left button is released.
 */
#include "features/home/widgets/persona/persona_add_button.h"

#include "shared/widgets/zuno_svg_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

PersonaAddButton::PersonaAddButton(int glyphSize, const QMargins& margins, std::function<void()> onPress,
                                   QWidget* parent)
    : QWidget(parent), m_onPress(std::move(onPress)) {
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(margins);
    row->setSpacing(4);
    ZunoSVGIcon::Options addIcon;
    addIcon.size = glyphSize;
    addIcon.glyph = ZunoGlyph::plus;
    m_glyph = new ZunoSVGIcon(addIcon, this);
    // The glyph and the label let mouse events through, so a release over either one reaches this
    // widget.
    m_glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_glyph);
    m_label = new QLabel(QStringLiteral("Add"), this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_label);
}

void PersonaAddButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The callback must hold a function, as calling an empty std::function throws.
        m_onPress();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
