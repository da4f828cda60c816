#pragma once

#include "host/dictation/dictation_overlay.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class GlobalHotKeys;
class QScreen;
class VoiceOverlayView;
class VoiceOverlayViewModel;

/// The window of the voice overlay on X11: frameless and left alone by the window manager
/// (override-redirect), so it stays above docks, panels and full-screen windows on every desktop. It never
/// takes the input focus: the application the user works in stays the active one (a window manager takes
/// a focus moved to an unmanaged window for no active window at all). While shown it grabs only Return,
/// the one key it answers, on the root window, so every other key goes where it goes without it: the
/// CapsLock gesture and the global hot keys keep working, and other keys reach the application in front.
/// With a compositor the window covers the whole display, see-through; without one it is an opaque strip
/// along the display's bottom, as a full-screen window would black the screen out.
class VoiceOverlayWindow : public QWidget, public DictationOverlay {
    Q_OBJECT

public:
    /// The strip is never lower than the glow at rest, and higher only for the bubble.
    static constexpr int kStripMinHeight = 250;

    explicit VoiceOverlayWindow(VoiceOverlayViewModel& viewModel);
    ~VoiceOverlayWindow() override;

    QString showOverlay() override;
    void hideOverlay() override;
    void setCapturing(bool capturing) override;
    QRect screenArea(const QRectF& selection) const override;
    QImage grabScreenArea(const QRect& area) const override;

    VoiceOverlayView* view() const { return m_view; }
    /// Whether the last show found a compositor and so covers the whole display.
    bool composited() const { return m_composited; }
    /// Whether Return is grabbed, so that it stops dictation.
    bool holdsReturnKey() const { return m_holdsReturnKey; }

    /// The first frame holding `pointer`, in the order given; none when no frame does.
    static std::optional<qsizetype> screenIndexFor(const QList<QRect>& frames, const QPoint& pointer);
    /// `selection` moved by `origin`, the view's top-left corner in root coordinates.
    static QRect toScreenArea(const QRectF& selection, const QPoint& origin);
    /// True when a compositing manager owns the selection _NET_WM_CM_S<screen>.
    static bool compositorRunning();

private:
    void placeOn(QScreen* screen);
    void growStrip();
    void grabReturnKey();
    void releaseReturnKey();

    VoiceOverlayViewModel& m_viewModel;
    VoiceOverlayView* m_view;
    QPointer<QScreen> m_screen;
    bool m_composited = false;
    bool m_shown = false;
    bool m_holdsReturnKey = false;
    // A passive grab on a connection of its own, like the global hot keys.
    std::unique_ptr<GlobalHotKeys> m_returnKey;
};
