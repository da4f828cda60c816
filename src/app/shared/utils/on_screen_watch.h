#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;
class QWindow;

/// Tells a looping animation when its widget can be seen: the widget is shown, and its window is exposed
/// (mapped and not covered, as far as the window system reports; a window just shown counts as exposed
/// until its first report) and not minimised. `onChange` runs with the new answer each time it changes;
/// the answer starts as false, so the first show reports true.
class OnScreenWatch : public QObject {
    Q_OBJECT

public:
    OnScreenWatch(QWidget* widget, std::function<void(bool onScreen)> onChange);

    bool isOnScreen() const { return m_onScreen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followWindow();
    void recheck();

    QWidget* m_widget;
    std::function<void(bool)> m_onChange;
    QPointer<QWidget> m_window;
    QPointer<QWindow> m_windowHandle;
    bool m_awaitingExpose = false;
    bool m_onScreen = false;
};
