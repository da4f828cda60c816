/*
 * Converts a status to prefixed text and back by searching one small table in both directions.
 */
#include "core/enums/zuno_status.h"

#include <array>
#include <utility>

namespace {

constexpr std::array kNames{
    std::pair{ZunoStatus::initial, "initial"},
    std::pair{ZunoStatus::loading, "loading"},
    std::pair{ZunoStatus::success, "success"},
    std::pair{ZunoStatus::error, "error"},
    std::pair{ZunoStatus::propertySaved, "propertySaved"},
};
constexpr char kPrefix[] = "ZunoStatus.";

}  // namespace

QString toString(ZunoStatus status) {
    for (const auto& [value, name] : kNames) {
        if (value == status) {
            return QLatin1String(kPrefix) + QLatin1String(name);
        }
    }
    // A value without a table entry gives a null string, so a new enumerator needs its line in
    // kNames.
    return {};
}

std::optional<ZunoStatus> zunoStatusFromString(const QString& text) {
    // sizeof counts the terminating NUL, so 12 - 1 = 11 characters are cut and "ZunoStatus.error"
    // leaves "error". The match is case-sensitive; other text gives nullopt.
    const QStringView name = text.startsWith(QLatin1String(kPrefix))
                                 ? QStringView(text).mid(qsizetype(sizeof(kPrefix) - 1))
                                 : text;
    for (const auto& [value, valueName] : kNames) {
        if (name == QLatin1String(valueName)) {
            return value;
        }
    }
    return std::nullopt;
}
