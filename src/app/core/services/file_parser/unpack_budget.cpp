/*
 * Keeps a running total of unpacked bytes and throws once it breaks the absolute or the relative
 * limit.
 */
#include "core/services/file_parser/unpack_budget.h"

#include "core/constants/file_constraints.h"
#include "core/services/file_parser/file_parse_error.h"
#include "core/services/file_parser/file_parser_limits.h"

// The new bytes are counted before the checks; a total exactly at a limit passes.
void UnpackBudget::consume(qint64 bytes) {
    m_unpacked += bytes;
    if (m_unpacked > FileParserLimits::kMaxUnpackedBytes) {
        throw FileParseError(QStringLiteral("Unpacked content exceeds ") +
                             FileConstraints::formatFileSize(FileParserLimits::kMaxUnpackedBytes));
    }
    // Below the floor the ratio is ignored, so small, highly compressible files still parse.
    if (m_unpacked > FileParserLimits::kUnpackRatioFloor &&
        m_unpacked > m_packedSize * FileParserLimits::kMaxUnpackRatio) {
        throw FileParseError(QStringLiteral("Content unpacks to more than %1 times the file's size")
                                 .arg(FileParserLimits::kMaxUnpackRatio));
    }
}
