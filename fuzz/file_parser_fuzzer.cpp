// Feeds arbitrary bytes to the document worker's entry, as the App hands it a file, and reads its answer
// as the App does. The first byte picks the file's extension, and with it the treatment; the rest is
// the file. A first byte past the extensions hands the rest to the worker as a whole request, its head
// included.

#include "core/services/file_parser/document_worker.h"
#include "core/services/file_parser/file_parser_limits.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The seed corpus starts each file with its index here, so keep the order.
constexpr std::array<const char*, 22> kFuzzedExtensions{
    ".txt",  ".csv",  ".xml", ".json", ".yaml", ".py",  ".sh",  "",     ".bin", ".jks", ".docx",
    ".xlsx", ".pptx", ".odt", ".ods",  ".odp",  ".doc", ".zip", ".tar", ".gz",  ".rar", ".tgz",
};
constexpr std::uint8_t kWholeRequest = 0xFF;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QDeadlineTimer deadline(FileParserLimits::kMaxParseMilliseconds);
    DocumentWorker::Answer answer;
    if (data[0] == kWholeRequest) {
        answer = DocumentWorker::answer(rest, deadline);
    } else {
        const QString fileName = QStringLiteral("fuzzed") +
                                 QLatin1StringView(kFuzzedExtensions[data[0] % kFuzzedExtensions.size()]);
        answer =
            DocumentWorker::answer(DocumentWorkerProtocol::requestHead(
                                       fileName, QStringLiteral("application/octet-stream"), rest.size()) +
                                       rest,
                                   deadline);
        // A request the App makes is never refused.
        if (answer.exitCode == DocumentWorkerProtocol::kRefusedExit) {
            std::abort();
        }
    }
    if (answer.exitCode != DocumentWorkerProtocol::kAnsweredExit) {
        return 0;
    }
    // The App reads every answer, and a failure always says what it was.
    const std::optional<FileParseResult> result = DocumentWorkerProtocol::decodeReply(answer.reply);
    if (!result || (!result->success && (!result->error || result->error->isEmpty()))) {
        std::abort();
    }
    return 0;
}
