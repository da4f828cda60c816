#pragma once

#include "shared/widgets/zuno_widget.h"

#include <functional>

class ZunoButton;
class ZunoScaffold;

/// The page shown for a location that matches no route: a faint ring with a soft glow and a "Home"
/// button, whose action `onHome` takes the user to the home route.
class ZunoMaintaincePage : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kDesktopColumnWidth = 400;
    static constexpr int kMobileColumnWidth = 200;
    static constexpr int kButtonHeight = 52;

    explicit ZunoMaintaincePage(std::function<void()> onHome, QWidget* parent = nullptr);

    ZunoButton* homeButton() const { return m_home; }
    /// The width of the column that holds the button for the current display type.
    int columnWidth() const;

protected:
    void applyTheme() override;

private:
    ZunoScaffold* m_scaffold = nullptr;
    ZunoButton* m_home = nullptr;
};
