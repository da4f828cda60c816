#pragma once

#include <QObject>

/// The signal half of every state holder; `Cubit<State>` adds the state.
class CubitBase : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    bool isClosed() const { return m_closed; }
    /// Ends the holder: later states are dropped. Overrides release what the holder opened.
    virtual void close();

Q_SIGNALS:
    void stateChanged();

private:
    bool m_closed = false;
};
