#pragma once

#include <QWidget>

/// Base of the kit's widgets: `applyTheme` runs before the first show, after a reparenting, when the
/// theme changes and when the window is resized across a layout width, so fonts, colours and layouts
/// follow the theme and the display type.
class ZunoWidget : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

protected:
    /// Re-reads the theme; the default repaints.
    virtual void applyTheme();

    bool event(QEvent* event) override;
};
