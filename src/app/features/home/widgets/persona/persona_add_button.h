#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class ZunoSVGIcon;

/// "Add" after a plus glyph, as the persona row and the persona editor offer it: a left-button release
/// runs `onPress`. The owner sets the margins, the font and the colours.
class PersonaAddButton : public QWidget {
public:
    PersonaAddButton(int glyphSize, const QMargins& margins, std::function<void()> onPress, QWidget* parent);

    QLabel* label() const { return m_label; }
    ZunoSVGIcon* glyph() const { return m_glyph; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onPress;
    ZunoSVGIcon* m_glyph = nullptr;
    QLabel* m_label = nullptr;
};
