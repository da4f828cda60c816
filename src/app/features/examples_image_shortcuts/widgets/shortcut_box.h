#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QMargins>

#include <functional>

/// The rounded box of a sheet's picture input: pale inside an outline while it waits for a picture, a primary
/// outline around one. While it waits, a tap on its face calls `onTap`.
class ShortcutBox : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr double kRadius = 12;

    struct Options {
        double emptyOutline = 1;
        double filledOutline = 1.5;
        /// Room around the face inside the widget, for what reaches past the face's edge.
        QMargins faceMargins;
        std::function<void()> onTap;
        /// Lets the owner place what lies in the box.
        std::function<void()> onResize;
    };

    explicit ShortcutBox(Options options, QWidget* parent = nullptr);

    void setFilled(bool filled);
    bool isFilled() const { return m_filled; }
    QRect face() const { return rect().marginsRemoved(m_options.faceMargins); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Options m_options;
    bool m_filled = false;
};
