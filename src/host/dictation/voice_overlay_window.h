#pragma once

#include "host/dictation/dictation_overlay.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <optional>

class QScreen;
class QTimer;
class VoiceOverlayView;
class VoiceOverlayViewModel;

/// The window of the voice overlay on X11: frameless and left alone by the window manager
/// (override-redirect), so it stays above docks, panels and full-screen windows on every desktop. While
/// shown it holds the keyboard by a grab: the application the user works in keeps the input focus and
/// stays the active one (a window manager takes a focus moved to an unmanaged window for no active
/// window at all), and has the keys back once the overlay hides. With a compositor the window covers
/// the whole display, see-through; without one it is an opaque strip along the display's bottom, as a
/// full-screen window would black the screen out.
class VoiceOverlayWindow : public QWidget, public DictationOverlay {
    Q_OBJECT

public:
    /// The strip is never lower than the glow at rest.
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
    /// Whether the keyboard grab is held.
    bool holdsKeyboard() const { return m_holdsKeyboard; }

    /// The first frame holding `pointer`, in the order given; none when no frame does.
    static std::optional<qsizetype> screenIndexFor(const QList<QRect>& frames, const QPoint& pointer);
    /// `selection` moved by `origin`, the view's top-left corner in root coordinates.
    static QRect toScreenArea(const QRectF& selection, const QPoint& origin);
    /// True when a compositing manager owns the selection _NET_WM_CM_S<screen>.
    static bool compositorRunning();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void placeOn(QScreen* screen);
    void growStrip();
    void takeKeyboard();
    void releaseKeyboard();

    VoiceOverlayViewModel& m_viewModel;
    VoiceOverlayView* m_view;
    QPointer<QScreen> m_screen;
    bool m_composited = false;
    bool m_shown = false;
    bool m_holdsKeyboard = false;
    // Another client may hold the keyboard (a held global key, say); the grab is tried again.
    QTimer* m_keyboardRetry;
};
