#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class Clock;
class QSocketNotifier;
class QTimer;
class ScheduledCall;
struct xcb_connection_t;
struct _XCBKeySymbols;

/// Turns the CapsLock key into two gestures: a tap (released within 0.2 s) and a hold (with its start
/// and end). A passive grab on the root window keeps the key's press from every application; the keyboard
/// grab that press starts ends at once, so keys typed during a hold reach the focused window, and the
/// release is read from the keyboard's state. CapsLock never
/// locks while the monitor runs: the Lock is cleared at the start and each time the server reports it
/// set, which also covers presses that another client's active keyboard grab takes before the passive
/// grab can (a popup menu, say). The grab lives on the monitor's own X connection and ends with it,
/// also when the process dies.
class CapsLockMonitor : public QObject {
    Q_OBJECT

public:
    using Callback = std::function<void()>;

    static constexpr std::chrono::milliseconds holdThreshold{200};

    explicit CapsLockMonitor(Clock& clock, QObject* parent = nullptr);
    ~CapsLockMonitor() override;

    /// The process-wide monitor on the system clock, created on first use.
    static CapsLockMonitor& shared();

    void setOnTap(Callback callback) { m_onTap = std::move(callback); }
    void setOnHoldStart(Callback callback) { m_onHoldStart = std::move(callback); }
    void setOnHoldEnd(Callback callback) { m_onHoldEnd = std::move(callback); }

    /// Grabs the key; does nothing while already started. Failures are logged.
    void start();
    /// Releases the grab; a gesture in progress ends without a callback.
    void stop();
    bool isStarted() const { return m_connection != nullptr; }

    /// The gesture logic, fed with every press (true) and release (false) of the key.
    void handleCapsLock(bool isDown);

private:
    void readEvents();
    bool grabCapsLock();
    /// Asks the server for its Lock changes; false when it refuses.
    bool watchLockState();
    void clearLock();
    void fireHoldStart();
    void checkRelease();

    Clock& m_clock;
    bool m_isPressed = false;
    std::unique_ptr<ScheduledCall> m_longPressTimer;
    QTimer* m_releasePoll;
    Callback m_onTap;
    Callback m_onHoldStart;
    Callback m_onHoldEnd;

    xcb_connection_t* m_connection = nullptr;
    _XCBKeySymbols* m_symbols = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    std::uint32_t m_root = 0;
    std::uint8_t m_keycode = 0;
    std::uint8_t m_xkbEventBase = 0;
};
