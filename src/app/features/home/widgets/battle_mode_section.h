#pragma once

#include "features/home/widgets/comparison_mode_info_dialog.h"
#include "shared/widgets/zuno_widget.h"

#include <QCoroTask>

#include <memory>
#include <optional>

class HomeCubit;
struct HomeState;
class QHBoxLayout;
class ZunoButton;

/// The banner of an active special mode, shown by the input bar in place of the model button: battle,
/// side by side or deep research, by the two flags (deep research wins when both are set). It shows
/// nothing while its mode's flag is off; a tap opens the mode's information dialog, whose exit button
/// leaves the mode.
class BattleModeSection : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kMobileMaxWidth = 120;
    static constexpr int kDesktopMaxWidth = 190;
    static constexpr int kMinHeight = 20;

    BattleModeSection(std::shared_ptr<HomeCubit> cubit, bool isSideBySide, bool isDeepResearch,
                      QWidget* parent = nullptr);

    ComparisonMode mode() const { return m_mode; }
    /// Whether the banner's mode is on, so the banner shows.
    bool isShown() const;
    /// The banner's button while shown; null otherwise.
    ZunoButton* button() const { return m_button; }

    static QString bannerLabel(ComparisonMode mode);
    /// The mode whose banner stands in place of the model button: battle before side by side before deep
    /// research; none while no special mode is on.
    static std::optional<ComparisonMode> activeMode(const HomeState& state);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void applyTheme() override;

private:
    void rebuild();
    QCoro::Task<> showModeInfo();

    std::shared_ptr<HomeCubit> m_cubit;
    ComparisonMode m_mode;
    bool m_battle = false;
    bool m_sideBySide = false;
    bool m_deepResearch = false;
    QHBoxLayout* m_layout = nullptr;
    ZunoButton* m_button = nullptr;
};
