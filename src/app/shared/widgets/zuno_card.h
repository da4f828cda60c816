#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QColor>

#include <functional>
#include <optional>

class QVariantAnimation;

/// The theme's card: surface fill, 1-wide inverse-surface border, radius 12, elevation 3. With an
/// on-tap action it lifts by 3 and rises to elevation 5 in 100 ms under the pointer.
class ZunoCard : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr double kLift = 3;
    static constexpr int kLiftMs = 100;

    ZunoCard(QWidget* child, std::function<void()> onTap = {}, std::optional<QColor> color = std::nullopt,
             std::optional<double> radius = std::nullopt, QWidget* parent = nullptr);

    double lift() const;
    double elevation() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void run(bool forward);
    void placeChild();

    QWidget* m_child;
    std::function<void()> m_onTap;
    std::optional<QColor> m_color;
    std::optional<double> m_radius;
    QVariantAnimation* m_progress = nullptr;
};
