/*
 * Decides where a child process dies, runs it, and judges the folder it leaves behind. The plan
 * reaches the child through environment variables, and finish() turns the lines it printed into a
 * list of acknowledged operation ids. storeCrashFaults() then opens the same folder in this
 * process and compares what it holds with the scripted state for that many operations. It also
 * writes to the folder, so the child must have ended first.
 */
#include "support/store_crash_run.h"

#include "support/kill_switch_vfs.h"
#include "support/log_capture.h"
#include "support/store_crash_workload.h"
#include "support/task_outcome.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace {

constexpr int kCrashChildTimeoutMs = 120000;

}  // namespace

StoreKillPlan StoreKillPlan::drawn(std::mt19937_64& draw, long long diskCalls) {
    // `diskCalls` must be at least 1, since the distribution needs a range that is not empty. The
    // seed is drawn only after an even number, so plans use up different amounts of `draw` and
    // replaying one means replaying those before it.
    StoreKillPlan plan{std::uniform_int_distribution<long long>(1, diskCalls)(draw), std::nullopt};
    if (draw() % 2 == 0) {
        plan.powerCutSeed = draw();
    }
    return plan;
}

QString StoreKillPlan::describe() const {
    if (killAt == 0) {
        return QStringLiteral("no kill");
    }
    return powerCutSeed ? QStringLiteral("power cut at disk call %1 (seed %2)").arg(killAt).arg(*powerCutSeed)
                        : QStringLiteral("kill at disk call %1").arg(killAt);
}

StoreCrashChild::StoreCrashChild(const QString& program, const QString& folder, const StoreKillPlan& plan) {
    // Both variables are removed from the inherited environment first, so a value set for this
    // process cannot reach a child whose plan leaves it out.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QLatin1String(KillSwitchVfs::kKillAtWriteVariable));
    environment.remove(QLatin1String(KillSwitchVfs::kPowerCutSeedVariable));
    if (plan.killAt > 0) {
        environment.insert(QLatin1String(KillSwitchVfs::kKillAtWriteVariable), QString::number(plan.killAt));
    }
    if (plan.powerCutSeed) {
        environment.insert(QLatin1String(KillSwitchVfs::kPowerCutSeedVariable),
                           QString::number(*plan.powerCutSeed));
    }
    m_process.setProcessEnvironment(environment);
    m_process.start(program, {folder});
}

StoreCrashChildRun StoreCrashChild::finish() {
    StoreCrashChildRun run;
    // Also false when the program could not be started, which is why QProcess's own error text is
    // added below.
    if (!m_process.waitForFinished(kCrashChildTimeoutMs)) {
        m_process.kill();
        // Waits for the killed process to be gone, so it no longer writes to the folder when the
        // caller goes on.
        m_process.waitForFinished();
        run.errorOutput = QStringLiteral("the child did not end in time: ") + m_process.errorString();
        return run;
    }
    run.killed = m_process.exitStatus() == QProcess::CrashExit;
    const QList<QByteArray> lines = m_process.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("ack ")) {
            run.acknowledged.append(QString::fromUtf8(line.mid(4)));
        } else if (line.startsWith("done ")) {
            // A "done" line alone is not enough: the child may still fail or crash while exiting.
            // "done 412" gives 412 counted calls.
            run.completed = m_process.exitCode() == 0 && !run.killed;
            run.countedCalls = line.mid(5).toLongLong();
        }
    }
    run.errorOutput = QString::fromUtf8(m_process.readAllStandardError());
    return run;
}

QStringList storeCrashFaults(const QString& folder, const QStringList& acknowledged) {
    const LogCapture log;
    QStringList faults;
    const QStringList script = StoreCrashWorkload::operationIds();
    // The ids must be a prefix of the script, because from here on only their number is used. A
    // list longer than the script fails too, as mid() stops at its end.
    if (script.mid(0, acknowledged.size()) != acknowledged) {
        faults.append(QStringLiteral("the child acknowledged operations out of script order: ") +
                      acknowledged.join(QStringLiteral(", ")));
        return faults;
    }

    StoreCrashWorkload stores(folder);
    if (const std::exception_ptr failure = failureOf(stores.open())) {
        faults.append(QStringLiteral("the stores did not open: ") + exceptionText(failure));
        return faults;
    }
    const QStringList setAsideFiles = QDir(folder).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files);
    if (!setAsideFiles.isEmpty()) {
        faults.append(QStringLiteral("files were set aside: ") + setAsideFiles.join(QStringLiteral(", ")));
    }
    // Only the names are compared: an entry that opening the stores added or removed shows here, a
    // changed value does not.
    if (stores.keyring().items.keys() != StoreCrashWorkload::initialKeyringItems()) {
        faults.append(QStringLiteral("the keyring was changed: ") +
                      stores.keyring().items.keys().join(QStringLiteral(", ")));
    }
    for (const Box* box : {&stores.box(), &stores.transcriptionBox()}) {
        for (const Box::SetAsideValue& value : box->setAsideValues()) {
            faults.append(QStringLiteral("the value under \"%1\" of %2 was set aside")
                              .arg(value.originalKey, box->name()));
        }
    }
    // A missing backups folder lists as empty and so counts as no backup.
    const QStringList backups = QDir(QDir(folder).filePath(QStringLiteral("backups"))).entryList(QDir::Files);
    if (!backups.isEmpty()) {
        faults.append(QStringLiteral("boxes were backed up: ") + backups.join(QStringLiteral(", ")));
    }
    const QStringList unreadable = stores.unreadableKeys();
    if (!unreadable.isEmpty()) {
        faults.append(QStringLiteral("values do not read: ") + unreadable.join(QStringLiteral(", ")));
    }

    const TaskOutcome<StoreSnapshot> read = outcomeOf(stores.snapshot());
    if (!read.value) {
        faults.append(QStringLiteral("the stores cannot be read back: ") + read.errorText());
    } else {
        // The operation in flight at the kill may have reached the disk before its success was printed.
        const qsizetype done = acknowledged.size();
        const StoreSnapshot acknowledgedState = StoreCrashWorkload::expectedAfter(done);
        // With 3 operations acknowledged, the state after 3 or after 4 passes and anything between
        // them is a fault. Once the whole script is acknowledged, only the final state passes.
        const bool matches =
            *read.value == acknowledgedState ||
            (done < script.size() && *read.value == StoreCrashWorkload::expectedAfter(done + 1));
        if (!matches) {
            faults.append(
                QStringLiteral("after %1 acknowledged operations the stores hold\n%2\ninstead of\n%3%4")
                    .arg(done)
                    .arg(read.value->describe(), acknowledgedState.describe(),
                         done < script.size() ? QStringLiteral("\nor the state after ") + script.at(done)
                                              : QString()));
        }
    }

    // Comes after the snapshot and the key checks, so they see only what the child left.
    try {
        stores.box().put(QStringLiteral("crash-check"), BoxValue::fromInt(1));
    } catch (...) {
        faults.append(QStringLiteral("the box takes no new write: ") +
                      exceptionText(std::current_exception()));
    }
    // Read last, so complaints from opening, reading and the trial write are all included.
    const QStringList complaints = log.lines().filter(QRegularExpression(QStringLiteral("^\\[[EW]\\]")));
    if (!complaints.isEmpty()) {
        faults.append(QStringLiteral("the stores complained: ") + complaints.join(QLatin1Char('\n')));
    }
    return faults;
}
