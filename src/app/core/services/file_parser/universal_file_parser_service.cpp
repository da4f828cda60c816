/*
 * Runs one child process for each parse and turns the way it ends into a FileParseResult. The
 * coroutine starts the worker, writes the request head and the file's bytes to its standard input,
 * closes that channel and awaits the exit, all against one deadline. The exit status and code are
 * judged first, and the standard output is decoded only after an answered exit. Standard error is
 * gathered on the side, up to a cap, and goes to the log, never into the result.
 */
#include "core/services/file_parser/universal_file_parser_service.h"

#include "core/constants/file_constraints.h"
#include "core/constants/text_file_types.h"

#include "core/helpers/log_helper.h"
#include "core/services/file_parser/file_parser.h"

#include "platform/sandbox/process_sandbox.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <qcoro/qcoroprocess.h>

#include <chrono>

namespace {

// Bytes of what the worker writes to its standard error that reach the log.
constexpr qsizetype kMaxReportBytes = 64 * 1024;

QString workerProgram(const DocumentWorkerSettings& settings) {
    return settings.program.isEmpty()
               ? QCoreApplication::applicationDirPath() + QStringLiteral("/quillox_document_worker")
               : settings.program;
}

FileParseResult tookTooLong() {
    return FileParseResult::failed(QStringLiteral("This file took too long to read"));
}

FileParseResult couldNotBeRead() {
    return FileParseResult::failed(QStringLiteral("This file could not be read"));
}

}  // namespace

QCoro::Task<FileParseResult> UniversalFileParserService::parseFile(QByteArray bytes, QString path,
                                                                   QString mimeType) const {
    const QString fileName = FileParser::fileNameOf(path);
    logDebug(QStringLiteral("Parsing file: %1, Extension: %2, Size: %3 bytes")
                 .arg(fileName, TextFileTypes::extensionOf(fileName))
                 .arg(bytes.size()));
    // Copied into the coroutine's frame: after the first co_await the code reads the limits from
    // here and no longer through `this`.
    const DocumentWorkerProtocol::Limits limits = m_settings.limits;
    // One deadline covers both waits below, so time spent on starting the worker is taken off the
    // time it has to parse.
    const QDeadlineTimer deadline(limits.deadlineMilliseconds);
    QProcess worker;
    worker.setProcessEnvironment(ProcessSandbox::workerEnvironment());
    bool replyTooLong = false;
    // The reply stays in the process's buffer and only its size is watched. Past the cap the
    // worker is killed, which bounds what the App holds; the flag keeps that to one kill and marks
    // the reply as unusable.
    QObject::connect(&worker, &QProcess::readyReadStandardOutput, [&worker, &replyTooLong] {
        if (worker.bytesAvailable() > FileParserLimits::kMaxWorkerReplyBytes && !replyTooLong) {
            replyTooLong = true;
            worker.kill();
        }
    });
    // What the worker says of itself (why it could not confine itself, a sanitizer's report) goes to
    // the log, up to a cap.
    QByteArray report;
    // Reading everything drains the channel even when the report is full, and `left` keeps only
    // what still fits: with 60 KB held, 4 KB of a 10 KB chunk are added.
    QObject::connect(&worker, &QProcess::readyReadStandardError, [&worker, &report] {
        report.append(worker.readAllStandardError().left(kMaxReportBytes - report.size()));
    });
    worker.start(workerProgram(m_settings), DocumentWorkerProtocol::arguments(limits));
    // A spent deadline has 0 ms remaining; the floor of 1 keeps the timeout positive.
    if (!co_await qCoro(worker).waitForStarted(
            std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime())))) {
        logWarning(QStringLiteral("The document worker cannot start: ") + worker.errorString());
        // Awaiting the end leaves the thread free, whereas QProcess's destructor would block until
        // a running process has ended.
        worker.kill();
        co_await qCoro(worker).waitForFinished();
        co_return couldNotBeRead();
    }
    // The head carries the byte count, so it has to go first. Closing the channel takes effect
    // once the buffered data is written and gives the worker its end of input.
    worker.write(DocumentWorkerProtocol::requestHead(fileName, mimeType, bytes.size()));
    worker.write(bytes);
    worker.closeWriteChannel();
    if (!co_await qCoro(worker).waitForFinished(
            std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime())))) {
        logWarning(QStringLiteral("The document worker passed its deadline; ending it"));
        worker.kill();
        co_await qCoro(worker).waitForFinished();
        co_return tookTooLong();
    }
    // Takes what is still buffered, within the same cap.
    report.append(worker.readAllStandardError().left(kMaxReportBytes - report.size()));
    if (!report.isEmpty()) {
        logWarning(QStringLiteral("The document worker reported: ") + QString::fromUtf8(report));
    }
    if (worker.exitStatus() == QProcess::NormalExit &&
        worker.exitCode() == DocumentWorkerProtocol::kOutOfMemoryExit) {
        co_return FileParseResult::failed(QStringLiteral("This file needs more memory than ") +
                                          FileConstraints::formatFileSize(limits.memoryBytes));
    }
    // A worker that went over the reply cap may still exit normally before the kill reaches it,
    // hence the test of the flag.
    if (worker.exitStatus() == QProcess::NormalExit &&
        worker.exitCode() == DocumentWorkerProtocol::kAnsweredExit && !replyTooLong) {
        if (std::optional<FileParseResult> result =
                DocumentWorkerProtocol::decodeReply(worker.readAllStandardOutput())) {
            co_return std::move(*result);
        }
        logWarning(QStringLiteral("The document worker gave an answer that cannot be read"));
        co_return couldNotBeRead();
    }
    // Reached by a crash, by the kill for a reply that is too long and by an exit code not handled
    // above.
    logWarning(QStringLiteral("The document worker ended without an answer (%1 %2)")
                   .arg(worker.exitStatus() == QProcess::CrashExit ? QStringLiteral("signal")
                                                                   : QStringLiteral("exit code"))
                   .arg(worker.exitCode()));
    co_return couldNotBeRead();
}
