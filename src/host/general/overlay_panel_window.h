#pragma once

#include <QPoint>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <functional>
#include <optional>

class QPropertyAnimation;

/// Asks the window manager to activate `window` as a pager would, which it honours at once.
void requestWindowActivation(QWidget* window);
/// Makes `window` the active window of the widgets again when it holds the window system's focus but
/// the widgets count it inactive. Hiding the active window makes it inactive for the widgets at once,
/// while the window system's focus stays on it until the X server reports the focus gone; a window
/// shown again before that has the focus back without any change the widgets would hear of, and would
/// stay inactive for them: no caret, typed keys and presses in vain until another window took the focus.
void keepWidgetActivation(QWidget* window);

/// The grey pill at the top of the overlay panel: dragging it moves the panel freely.
class DragHandleView : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize handleSize{40, 5};

    explicit DragHandleView(QWidget* overlayWindow, QWidget* parent);

    bool isDragging() const { return m_isDragging; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<QWidget> m_overlayWindow;
    bool m_isDragging = false;
    std::optional<QPoint> m_dragStartLocation;
    std::optional<QPoint> m_windowStartOrigin;
};

/// The floating panel that shows the engine's view in overlay mode: 420 px wide, as high as a screen's
/// available area, sliding in from its right edge. It stays above other windows on every desktop, is
/// left out of task bars and pagers, and has its two left corners rounded.
class OverlayPanelWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 420;
    static constexpr int rightInset = 3;
    static constexpr int cornerRadius = 30;

    /// `focusedScreen` answers the screen of the application the user works in, or null.
    explicit OverlayPanelWindow(std::function<QScreen*()> focusedScreen);
    ~OverlayPanelWindow() override;

    /// Puts `view` into the panel (null takes it out); a new handle is installed above it.
    void setContentView(QWidget* view);
    /// The view the panel shows, or null once it moved elsewhere.
    QWidget* contentView() const;

    /// Places the panel beyond the right edge of the screen's available area, shows it, activated when
    /// `takeFocus`, then slides it in over 300 ms.
    void showOverlayOnScreen(QScreen* screen, bool takeFocus = true);
    /// Slides the panel out to the right over 250 ms, keeping its height and vertical position, then
    /// hides it; it counts as visible until then.
    void hideOverlayWithAnimation();
    /// Hides the panel at once, ending a slide.
    void hideImmediately();
    /// Moves a visible panel to the focused application's screen; a hidden one only remembers it.
    void moveToScreen();

    QScreen* currentScreen() const { return m_currentScreen; }
    DragHandleView* dragHandleView() const { return m_dragHandleView; }
    bool isSliding() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupDragHandle();
    void placeDragHandle();
    void slideTo(const QRect& frame, bool hideWhenDone);

    std::function<QScreen*()> m_focusedScreen;
    QPointer<QScreen> m_currentScreen;
    QPointer<QWidget> m_contentView;
    DragHandleView* m_dragHandleView = nullptr;
    QPropertyAnimation* m_slide;
    bool m_hideWhenSlideEnds = false;
    bool m_activateWhenExposed = false;
};
