#pragma once

#include "shared/utils/frame_ticker.h"
#include "shared/widgets/zuno_widget.h"

#include <memory>

class HomeCubit;
class OnScreenWatch;

/// The "new chat" button above a conversation: one tap stores the chat in the local history and starts
/// over, without asking. It grows in with an elastic overshoot when first shown, and a soft glow pulses
/// behind it, standing still at its faint form while assistive technology is active. Both move only while
/// the button is on screen, the slow pulse at a few frames a second.
class ClearChatHeaderButton : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kAppearDuration{900};
    static constexpr std::chrono::milliseconds kGlowHalfPeriod{2800};
    /// The pulse's frame once the button has grown in.
    static constexpr std::chrono::milliseconds kGlowFrame{100};
    static constexpr int kButtonWidth = 56;
    static constexpr int kButtonHeight = 32;
    /// Room around the button for the glow at its widest.
    static constexpr int kGlowMargin = 14;

    explicit ClearChatHeaderButton(std::shared_ptr<HomeCubit> home, QWidget* parent = nullptr,
                                   Clock& clock = Clock::system());
    ~ClearChatHeaderButton() override;

    /// The button's scale, 0 at the start of the appearance and 1 after it.
    double scale() const { return m_scale; }
    /// The glow's strength: 0 narrow and faint, 1 wide and bright.
    double glow() const { return m_glow; }
    bool isGlowAnimating() const;
    /// Whether the button moves now: it is on screen and grows in or pulses.
    bool isMoving() const { return m_ticker.isRunning(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class AccessibilityWatch;

    void resumeTicking();
    void pauseTicking();
    void onFrame(std::chrono::milliseconds sinceStart);
    void clearChat();
    QRectF buttonRect() const;

    std::shared_ptr<HomeCubit> m_home;
    FrameTicker m_ticker;
    std::unique_ptr<AccessibilityWatch> m_accessibility;
    OnScreenWatch* m_onScreen = nullptr;
    /// How long the button was shown before the ticker last started.
    std::chrono::milliseconds m_shownFor{0};
    double m_scale = 0;
    double m_glow = 0;
};
