#pragma once

#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_widget.h"

#include <QList>

#include <functional>

class ZunoSVGIcon;

/// The compact bar of narrow windows: a back control on the left, the title centred, the actions on
/// the right, over a gradient from the page's colour (black in the dark theme) to transparent.
class ZunoMobileAppBar : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 48;

    ZunoMobileAppBar(QWidget* title, std::function<void()> onBack = {}, QList<QWidget*> actions = {},
                     ZunoGlyph leadingIcon = ZunoGlyph::back, QWidget* parent = nullptr);

    QWidget* title() const { return m_title; }

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_title;
    ZunoSVGIcon* m_backIcon = nullptr;
};
