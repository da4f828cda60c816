/*
 * Keeps running totals for one parse and throws FileParseError as soon as a total passes its cap
 * or the deadline expires. A report of unpacked bytes stands for a whole chunk, so it reads the
 * clock each time, while XML tokens go through the sampled check. The totals only grow, so a guard
 * belongs to a single file.
 */
#include "core/services/file_parser/parse_guard.h"

#include "core/constants/file_constraints.h"
#include "core/services/file_parser/file_parse_error.h"
#include "core/services/file_parser/file_parser_limits.h"

namespace {

constexpr quint32 kStepsPerClockRead = 1024;

}  // namespace

void ParseGuard::consumeUnpacked(qint64 bytes) {
    m_unpacked += bytes;
    if (m_unpacked > FileParserLimits::kMaxUnpackedBytes) {
        throw FileParseError(QStringLiteral("Unpacked content exceeds ") +
                             FileConstraints::formatFileSize(FileParserLimits::kMaxUnpackedBytes));
    }
    // The ratio counts only above the floor, so a small file that compresses very well still
    // passes.
    if (m_unpacked > FileParserLimits::kUnpackRatioFloor &&
        m_unpacked > m_packedSize * FileParserLimits::kMaxUnpackRatio) {
        throw FileParseError(QStringLiteral("Content unpacks to more than %1 times the file's size")
                                 .arg(FileParserLimits::kMaxUnpackRatio));
    }
    checkDeadline();
}

void ParseGuard::countXmlToken() {
    if (++m_xmlTokens > FileParserLimits::kMaxXmlTokens) {
        throw FileParseError(
            QStringLiteral("XML holds more than %1 elements, attributes, texts and other tokens")
                .arg(FileParserLimits::kMaxXmlTokens));
    }
    checkTime();
}

void ParseGuard::checkTime() {
    // The increment comes after the test, so calls 1, 1025, 2049 and so on read the clock.
    if (m_stepsSinceClock++ % kStepsPerClockRead == 0) {
        checkDeadline();
    }
}

void ParseGuard::checkDeadline() const {
    if (m_deadline.hasExpired()) {
        throw FileParseError(QStringLiteral("This file took too long to read"));
    }
}
