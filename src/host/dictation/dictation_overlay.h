#pragma once

#include <QImage>
#include <QRect>
#include <QString>

/// The window dictation shows while it listens, over the display under the pointer.
class DictationOverlay {
public:
    virtual ~DictationOverlay() = default;

    /// Shows the window over the display under the pointer (else the primary one) and takes the
    /// keyboard focus, leaving the active application as it is. Returns the display's name, or an
    /// empty text when there is no display and the window was shown where it was.
    virtual QString showOverlay() = 0;
    /// Orders the window out at once and hands the focus back to the window that had it.
    virtual void hideOverlay() = 0;
    /// Takes the window out of a screen grab (true) and brings it back (false), focus included.
    virtual void setCapturing(bool capturing) = 0;
    /// The screen area, in root coordinates, of a rectangle in the window's view.
    virtual QRect screenArea(const QRectF& selection) const = 0;
    /// The screen's pixels inside `area` (root coordinates); null when they cannot be read.
    virtual QImage grabScreenArea(const QRect& area) const = 0;
};
