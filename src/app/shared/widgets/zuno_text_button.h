#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

/// A flat button that shows only its caption, in the theme's primary colour unless given another; a
/// faint wash marks it under the pointer. A press plays the light haptic before the action; Enter and
/// Space press it while it has the focus.
class ZunoTextButton : public ZunoWidget {
    Q_OBJECT

public:
    ZunoTextButton(QString text, std::function<void()> onPressed, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    /// The caption's colour; none follows the theme's primary colour.
    void setColor(std::optional<QColor> color);
    QColor captionColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void press();

    QString m_text;
    std::function<void()> m_onPressed;
    std::optional<QColor> m_color;
    bool m_hovered = false;
};
