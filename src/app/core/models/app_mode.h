#pragma once

#include <QObject>

/// The App's window mode on the desktop.
enum class AppMode { normal, overlay, voice, loading, tray };

/// Holds the current window mode and tells its listeners when it changes.
class AppModeNotifier : public QObject {
    Q_OBJECT

public:
    explicit AppModeNotifier(AppMode initial = AppMode::normal, QObject* parent = nullptr)
        : QObject(parent), m_value(initial) {}

    AppMode value() const { return m_value; }
    /// Notifies only when `mode` differs from the current mode.
    void setValue(AppMode mode);

Q_SIGNALS:
    void changed(AppMode mode);

private:
    AppMode m_value;
};
