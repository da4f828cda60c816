/*
 * Maps the file categories to their text names and back through one table, so a name changed there
 * takes effect both ways.
 */
#include "core/services/file_parser/file_category.h"

#include <array>

namespace {

constexpr std::array<std::pair<FileCategory, const char*>, 4> kFileCategoryNames{{
    {FileCategory::text, "text"},
    {FileCategory::structured, "structured"},
    {FileCategory::archive, "archive"},
    {FileCategory::binary, "binary"},
}};
constexpr QLatin1StringView kFileCategoryPrefix("FileCategory.");

}  // namespace

QString toString(FileCategory category) {
    for (const auto& [value, name] : kFileCategoryNames) {
        if (value == category) {
            return kFileCategoryPrefix + QLatin1StringView(name);
        }
    }
    // Reached by a value the table lacks, which is then named as binary.
    return kFileCategoryPrefix + QStringLiteral("binary");
}

std::optional<FileCategory> fileCategoryFromString(QStringView text) {
    // The prefix is optional, so "FileCategory.archive" and "archive" both give archive; the
    // comparison is case-sensitive.
    const QStringView name =
        text.startsWith(kFileCategoryPrefix) ? text.mid(kFileCategoryPrefix.size()) : text;
    for (const auto& [value, categoryName] : kFileCategoryNames) {
        if (name == QLatin1StringView(categoryName)) {
            return value;
        }
    }
    return std::nullopt;
}
