#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QColor>
#include <QRectF>

class QPainter;

/// The line icons of the research views, drawn as vector shapes so they take any size and colour.
enum class ResearchIcon {
    science,
    eye,
    skipNext,
    stop,
    check,
    timeline,
    category,
    search,
    analytics,
    tune,
    description,
    circle,
    webhook,
    playCircle,
    insights,
    explore,
    psychology,
    checkCircle,
    stars,
    error,
    loop,
    source,
    layers,
    numberedList,
    openInNew,
    copy,
    close,
};

namespace ResearchIcons {
/// Draws `icon` filling `box` in `color`.
void paint(QPainter& painter, ResearchIcon icon, const QRectF& box, const QColor& color);
}  // namespace ResearchIcons

/// A square view of one research icon.
class ResearchIconView : public ZunoWidget {
    Q_OBJECT

public:
    ResearchIconView(ResearchIcon icon, double size, QWidget* parent = nullptr);

    ResearchIcon icon() const { return m_icon; }
    QColor color() const { return m_color; }
    void setIcon(ResearchIcon icon);
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ResearchIcon m_icon;
    QColor m_color;
};
