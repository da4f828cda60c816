#pragma once

#include "platform/desktop/window_control.h"

#include <QPointer>
#include <QWidget>

#include <functional>

/// `size` made small enough for `window`, with its frame, to fit the free area of its screen. Some window
/// managers leave a window taller than the screen reaching past its bottom, where the controls at the
/// window's foot cannot be seen or reached.
QSize sizeWithinScreen(const QWidget& window, QSize size);

/// Window control over the Qt top-level window that holds the App's view.
class QtWindowControl final : public WindowControl {
    Q_OBJECT

public:
    /// `findWindow` names the widget whose top-level window is steered; asked again at every call.
    explicit QtWindowControl(std::function<QWidget*()> findWindow, QObject* parent = nullptr);

    void ensureInitialized() override;
    void setPreventClose(bool prevent) override;
    void show() override;
    void hide() override;
    void focus() override;
    void minimize() override;
    void setSize(QSize size) override;
    void setAlwaysOnTop(bool onTop) override;
    void setSkipTaskbar(bool skip) override;
    void setTitleBarNormal() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window() const;
    void setFlag(Qt::WindowType flag, bool on);

    std::function<QWidget*()> m_findWindow;
    QPointer<QWidget> m_filtered;
    bool m_preventClose = false;
};
