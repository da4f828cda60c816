/*
 * Turns durations, record times and record texts into the short strings shown on the cards and
 * history rows.
 */
#include "features/discovery/widgets/transcription_formats.h"

#include <QDateTime>

namespace {

constexpr int kDaysShownAsCount = 7;

}  // namespace

QString TranscriptionFormats::duration(std::chrono::microseconds elapsed) {
    // The cast drops fractions: 65.9 s becomes 65, written as 01:05.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString TranscriptionFormats::historyDate(Timestamp createdAt, Timestamp now) {
    const QDateTime local = createdAt.toDateTime().toLocalTime();
    // Counts elapsed 24-hour periods, not calendar days: 47 h 59 min gives 47 / 24 = 1, hence
    // "Yesterday".
    const auto days = std::chrono::duration_cast<std::chrono::hours>(now - createdAt).count() / 24;
    const QString time = local.toString(QStringLiteral("HH:mm"));
    if (days == 0) {
        return QStringLiteral("Today ") + time;
    }
    if (days == 1) {
        return QStringLiteral("Yesterday ") + time;
    }
    // Reached from 2 days on, so 2 to 6 are written as a count and 7 is the first to show the
    // date.
    if (days < kDaysShownAsCount) {
        return QStringLiteral("%1 days ago").arg(days);
    }
    return local.toString(QStringLiteral("d/M/yyyy"));
}

QString TranscriptionFormats::preview(const QString& text) {
    return text.size() > kPreviewLength ? text.left(kPreviewLength) + QStringLiteral("...") : text;
}
