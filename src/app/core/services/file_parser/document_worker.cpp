/*
 * Turns one request into an exit code and, when the file was parsed, the encoded reply. The
 * overload for a whole request splits it into length, head map and file bytes, refuses it when the
 * sizes do not agree, and hands over to the overload that parses, which the worker's main calls
 * directly.
 */
#include "core/services/file_parser/document_worker.h"

#include "core/services/file_parser/file_parser.h"

using namespace DocumentWorkerProtocol;

DocumentWorker::Answer DocumentWorker::answer(QByteArrayView request, QDeadlineTimer deadline) {
    if (request.size() < kHeadLengthBytes) {
        return {.exitCode = kRefusedExit};
    }
    const qint64 headLength = headMapLength(request);
    if (headLength > kMaxRequestHeadBytes || headLength > request.size() - kHeadLengthBytes) {
        return {.exitCode = kRefusedExit};
    }
    const std::optional<RequestHead> head = readRequestHead(request.sliced(kHeadLengthBytes, headLength));
    const QByteArrayView bytes = request.sliced(kHeadLengthBytes + headLength);
    if (!head || head->size != bytes.size()) {
        return {.exitCode = kRefusedExit};
    }
    return answer(*head, bytes.toByteArray(), deadline);
}

DocumentWorker::Answer DocumentWorker::answer(const RequestHead& head, const QByteArray& bytes,
                                              QDeadlineTimer deadline) {
    const FileParseResult result = FileParser::parse(bytes, head.fileName, head.mimeType, deadline);
    // An ordinary parse failure is still an answer; running out of memory gets an exit code of its
    // own.
    if (FileParser::ranOutOfMemory(result)) {
        return {.exitCode = kOutOfMemoryExit};
    }
    return {.exitCode = kAnsweredExit, .reply = encodeReply(result)};
}
