/*
 * Lets a separate process write numbered values, follows its "committed n" lines, kills it and
 * reopens the box in this process. Write n goes under the key kn and its text follows from n and
 * the size alone, so the parent can work out what to expect without asking the child. The child
 * has to keep to the same formula, box name and cipher key.
 */
#include "platform/boxstore/box_store.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct KillCase {
    const char* name;
    qsizetype valueSize;
    int killAfter;
};

// Repeats the marker once more than fits, then cuts. For n = 3 and size 64 the marker has 8
// characters, so 9 copies make 72, cut to 64.
QString expectedValue(int n, qsizetype size) {
    const QString marker = QStringLiteral("value %1 ").arg(n);
    return marker.repeated(size / marker.size() + 1).left(size);
}

class BoxKill : public ::testing::TestWithParam<KillCase> {};

// A child process writes to a box and is killed with SIGKILL while it does; every write it reported as
// committed must read back whole, and no value may be torn.
TEST_P(BoxKill, EveryCommittedWriteSurvivesAKill) {
    const KillCase& kill = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    QProcess child;
    child.start(QStringLiteral(QUILLOX_BOX_WRITER_CHILD), {dir.path(), QString::number(kill.valueSize)});
    ASSERT_TRUE(child.waitForStarted(5000)) << child.errorString().toStdString();
    int lastReported = -1;
    while (lastReported < kill.killAfter) {
        // Looks for a buffered line first, since waitForReadyRead waits for new data and would not
        // return for lines already received.
        if (!child.canReadLine() && !child.waitForReadyRead(10000)) {
            FAIL() << "the child stopped reporting: " << child.readAllStandardError().toStdString();
        }
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            ASSERT_TRUE(line.startsWith("committed ")) << line.toStdString();
            // Skips the 10 characters of "committed ".
            lastReported = line.mid(10).toInt();
        }
    }
    child.kill();
    ASSERT_TRUE(child.waitForFinished(5000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    BoxStore store;
    store.init(dir.path());
    const auto box = store.openBox(QStringLiteral("killed"), BoxCipher(QByteArray(32, '\x33')));
    for (int n = 0; n <= lastReported; ++n) {
        ASSERT_EQ(box->get(QStringLiteral("k%1").arg(n)).toText(), expectedValue(n, kill.valueSize))
            << "write " << n;
    }
    // The child may have committed more than it managed to report. Such extra keys are allowed,
    // but their values must be whole too.
    for (const QString& key : box->keys()) {
        const int n = key.mid(1).toInt();
        EXPECT_EQ(box->get(key).toText(), expectedValue(n, kill.valueSize))
            << key.toStdString() << " is torn";
    }
    // The box must also take new writes after the kill.
    box->put(QStringLiteral("after"), BoxValue::fromInt(1));
    EXPECT_EQ(box->get(QStringLiteral("after")).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Writes, BoxKill,
                         ::testing::Values(KillCase{"small_values_early", 64, 3},
                                           KillCase{"small_values_late", 64, 300},
                                           KillCase{"large_values", 512 * 1024, 8}),
                         [](const ::testing::TestParamInfo<KillCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
