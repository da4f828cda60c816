#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

/// Holds the host's start-up work that the first window does not show (the launch's permission and
/// microphone checks, the speech model's load) until the App has painted its first page, so that page
/// comes sooner. Work given while the gate is open runs on the next event-loop turn.
class StartupGate : public QObject {
    Q_OBJECT

public:
    /// The process's gate, open until the host's main function holds it.
    static StartupGate& shared();

    /// Closes the gate until `settleMs` after the first page that `view` holds has reached the screen,
    /// so what that screen loads next (a saved choice, a list) goes first, or until `fallbackMs` have
    /// passed without a page, so a start that shows none still does its work.
    void holdUntilFirstPage(QWidget& view, int settleMs, int fallbackMs);
    /// Runs `work` on the event-loop turn after the gate opens, or on the next turn when it is open,
    /// unless `context` is gone by then.
    void whenOpen(QObject* context, std::function<void()> work);

    bool isOpen() const { return m_open; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pageShown();
    void open();

    struct Held {
        QPointer<QObject> context;
        std::function<void()> work;
    };

    bool m_open = true;
    QPointer<QWidget> m_view;
    int m_settleMs = 0;
    std::vector<Held> m_held;
};
