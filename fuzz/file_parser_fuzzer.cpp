// Feeds arbitrary bytes to the document parser. The first byte picks the file's extension, and with it
// the treatment; the rest is the file.

#include "core/services/file_parser/file_parser.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const QString path =
        QStringLiteral("fuzzed") + QLatin1StringView(kFuzzedExtensions[data[0] % kFuzzedExtensions.size()]);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const FileParseResult result = FileParser::parse(bytes, path, QStringLiteral("application/octet-stream"));
    // A failure always says what it was.
    if (!result.success && (!result.error || result.error->isEmpty())) {
        std::abort();
    }
    return 0;
}
