// The document worker: confines itself, reads one request from its standard input, answers it on its
// standard output and exits (DocumentWorkerProtocol describes the exchange).

#include "core/services/file_parser/document_worker.h"
#include "core/services/file_parser/file_parser.h"

#include "platform/sandbox/process_sandbox.h"

#include <QStringList>

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

namespace Protocol = DocumentWorkerProtocol;

// Reads exactly `size` bytes of the standard input into `into`.
bool readInput(char* into, qint64 size) {
    // One read may bring fewer bytes than asked for, so the loop asks again, in pieces of at most
    // 1 MiB, until the count is met. A size of 0 succeeds without reading.
    while (size > 0) {
        const ssize_t got = ::read(STDIN_FILENO, into, std::size_t(std::min<qint64>(size, 1 << 20)));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the input ended before `size` bytes came, so the request is cut short and
        // cannot be answered.
        if (got <= 0) {
            return false;
        }
        into += got;
        size -= got;
    }
    return true;
}

bool writeOutput(const QByteArray& bytes) {
    const char* from = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, from, std::size_t(left));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // Zero written counts as failure too, since retrying it could loop without progress.
        if (written <= 0) {
            return false;
        }
        from += written;
        left -= written;
    }
    return true;
}

// Runs when memory is exhausted, so it does nothing but _exit: no allocation, no destructors, no
// exit handlers.
[[noreturn]] void endOutOfMemory() {
    ::_exit(Protocol::kOutOfMemoryExit);
}

// Ends the worker at once: it holds nothing to flush or free, and the sanitizers' leak check at exit
// would need what the sandbox forbids.
[[noreturn]] void end(int code) {
    ::_exit(code);
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int index = 1; index < argc; ++index) {
        arguments.append(QString::fromLocal8Bit(argv[index]));
    }
    const std::optional<Protocol::Limits> limits = Protocol::limitsFromArguments(arguments);
    if (!limits) {
        std::fputs("quillox_document_worker: started without its limits\n", stderr);
        end(Protocol::kRefusedExit);
    }
    // Started before the input is read, so a request that is slow to arrive uses up parsing time.
    const QDeadlineTimer deadline(limits->deadlineMilliseconds);
    // Has to come before ProcessSandbox::enter, after which the process may no longer be able to
    // load locale data.
    FileParser::loadSystemData();
    if (const std::optional<QString> failure = ProcessSandbox::enter(
            {.memoryBytes = limits->memoryBytes, .cpuSeconds = Protocol::cpuSeconds(*limits)},
            endOutOfMemory)) {
        std::fprintf(stderr, "quillox_document_worker: %s\n", qPrintable(*failure));
        end(Protocol::kRefusedExit);
    }
    try {
        char lengthBytes[Protocol::kHeadLengthBytes];
        if (!readInput(lengthBytes, sizeof lengthBytes)) {
            end(Protocol::kRefusedExit);
        }
        const qint64 headLength = Protocol::headMapLength(QByteArrayView(lengthBytes, sizeof lengthBytes));
        // Checked before the buffer is allocated, as the length comes straight from the input.
        if (headLength > Protocol::kMaxRequestHeadBytes) {
            end(Protocol::kRefusedExit);
        }
        QByteArray headMap(qsizetype(headLength), Qt::Uninitialized);
        if (!readInput(headMap.data(), headLength)) {
            end(Protocol::kRefusedExit);
        }
        const std::optional<Protocol::RequestHead> head = Protocol::readRequestHead(headMap);
        if (!head) {
            end(Protocol::kRefusedExit);
        }
        // The size is the head's own claim; when this allocation throws bad_alloc, the handler
        // below ends the worker with kOutOfMemoryExit.
        QByteArray bytes(qsizetype(head->size), Qt::Uninitialized);
        if (!readInput(bytes.data(), head->size)) {
            end(Protocol::kRefusedExit);
        }
        const DocumentWorker::Answer answer = DocumentWorker::answer(*head, bytes, deadline);
        // The reply is written only for kAnsweredExit, and a failed write turns that into
        // kRefusedExit; other exit codes pass through with nothing on the output.
        end(answer.exitCode == Protocol::kAnsweredExit && !writeOutput(answer.reply) ? Protocol::kRefusedExit
                                                                                     : answer.exitCode);
    } catch (const std::bad_alloc&) {
        endOutOfMemory();
    }
}
