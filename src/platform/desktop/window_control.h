#pragma once

#include <QObject>
#include <QSize>

/// The main window as the App steers it: shown, hidden, sized and kept from closing.
class WindowControl : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~WindowControl() override;

    /// Finds the window; throws std::runtime_error when there is none.
    virtual void ensureInitialized() = 0;
    /// While set, the close button delivers closeRequested() instead of closing the window.
    virtual void setPreventClose(bool prevent) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    /// Iconifies the window; it stays in the task bar.
    virtual void minimize() = 0;
    /// Sets the logical size, keeping the position.
    virtual void setSize(QSize size) = 0;
    virtual void setAlwaysOnTop(bool onTop) = 0;
    virtual void setSkipTaskbar(bool skip) = 0;
    /// A normal title bar with its window buttons.
    virtual void setTitleBarNormal() = 0;

Q_SIGNALS:
    void closeRequested();
};
