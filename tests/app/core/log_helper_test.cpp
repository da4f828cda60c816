/*
 * Checks the exact text that the log helpers write, collected by a LogCapture that has to exist
 * before the first log call. A written line holds the level letter, the quillox category, a prefix
 * and the message, where the prefix is the caller's source path unless a class name is passed.
 */
#include "core/helpers/log_helper.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace {

TEST(LogHelper, LevelsWriteTheCallingFileThenTheMessage) {
    LogCapture capture;
    logInfo(QStringLiteral("hello"));
    logWarning(QStringLiteral("careful"));
    logError(QStringLiteral("broken"));

    // The path starts at the root of the source tree, so moving or renaming this source means
    // changing the string here and in FileNameIsThePathInsideTheSourceTree.
    const QString file = QStringLiteral("tests/app/core/log_helper_test.cpp");
    EXPECT_EQ(capture.lines(), QStringList({
                                   QStringLiteral("[I] quillox: %1 | hello").arg(file),
                                   QStringLiteral("[W] quillox: %1 | careful").arg(file),
                                   QStringLiteral("[E] quillox: %1 | broken").arg(file),
                               }));
}

TEST(LogHelper, DebugWritesNothingInProd) {
    LogCapture capture;
    logDebug(QStringLiteral("hidden"));
    EXPECT_TRUE(capture.lines().isEmpty());
}

TEST(LogHelper, ClassTypeReplacesTheCallingFile) {
    LogCapture capture;
    logInfo(QStringLiteral("ready"), QStringLiteral("PromptEnhancementLogger"));
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_EQ(capture.lines().first(), QStringLiteral("[I] quillox: PromptEnhancementLogger | ready"));
}

TEST(LogHelper, UnknownCallerLeavesAnEmptyPrefix) {
    EXPECT_EQ(logLine(QString(), QStringLiteral("text")), QStringLiteral(" | text"));
}

TEST(LogHelper, FileNameIsThePathInsideTheSourceTree) {
    EXPECT_EQ(getFileName(), QStringLiteral("tests/app/core/log_helper_test.cpp"));
}

}  // namespace
