#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>
#include <random>

/// Where a crash child dies: at the disk call numbered `killAt` of its box files (0: it runs to the end).
/// With a power-cut seed its writes are held back until synced and partly lost at the kill.
struct StoreKillPlan {
    long long killAt = 0;
    std::optional<quint64> powerCutSeed;

    /// A kill at a call drawn from 1 to `diskCalls`, a power cut half of the time.
    static StoreKillPlan drawn(std::mt19937_64& draw, long long diskCalls);
    QString describe() const;
};

/// What a crash child did before it ended.
struct StoreCrashChildRun {
    bool killed = false;
    /// It ran the whole script and closed the stores.
    bool completed = false;
    /// The ids of the operations whose store reported success, in order.
    QStringList acknowledged;
    /// The disk calls it made, when it completed.
    long long countedCalls = 0;
    QString errorOutput;
};

/// One crash child (tests/app/data/store_crash_child.cpp) running the store workload on a folder.
class StoreCrashChild {
public:
    /// Starts `program` on `folder` at once.
    StoreCrashChild(const QString& program, const QString& folder, const StoreKillPlan& plan);
    StoreCrashChild(const StoreCrashChild&) = delete;
    StoreCrashChild& operator=(const StoreCrashChild&) = delete;

    /// Waits for the child to end and reads what it printed.
    StoreCrashChildRun finish();

private:
    QProcess m_process;
};

/// Opens the stores that a crash child left in `folder`, as the next start of the app does, and lists what
/// is wrong: they did not open, or only with a repair or a set-aside; an operation of `acknowledged` is not
/// there whole; something of an unacknowledged operation is half there; a value does not read; the stores
/// logged a warning or an error. Empty when all is well.
QStringList storeCrashFaults(const QString& folder, const QStringList& acknowledged);
