#include "core/services/file_parser/document_worker.h"

#include "core/services/file_parser/file_parser.h"

namespace {

namespace Protocol = DocumentWorkerProtocol;

}  // namespace

DocumentWorker::Answer DocumentWorker::answer(QByteArrayView request, QDeadlineTimer deadline) {
    if (request.size() < Protocol::kHeadLengthBytes) {
        return {.exitCode = Protocol::kRefusedExit};
    }
    const qint64 headLength = Protocol::headMapLength(request);
    if (headLength > Protocol::kMaxRequestHeadBytes ||
        headLength > request.size() - Protocol::kHeadLengthBytes) {
        return {.exitCode = Protocol::kRefusedExit};
    }
    const std::optional<Protocol::RequestHead> head =
        Protocol::readRequestHead(request.sliced(Protocol::kHeadLengthBytes, headLength));
    const QByteArrayView bytes = request.sliced(Protocol::kHeadLengthBytes + headLength);
    if (!head || head->size != bytes.size()) {
        return {.exitCode = Protocol::kRefusedExit};
    }
    return answer(*head, bytes.toByteArray(), deadline);
}

DocumentWorker::Answer DocumentWorker::answer(const Protocol::RequestHead& head, const QByteArray& bytes,
                                              QDeadlineTimer deadline) {
    const FileParseResult result = FileParser::parse(bytes, head.fileName, head.mimeType, deadline);
    if (FileParser::ranOutOfMemory(result)) {
        return {.exitCode = Protocol::kOutOfMemoryExit};
    }
    return {.exitCode = Protocol::kAnsweredExit, .reply = Protocol::encodeReply(result)};
}
