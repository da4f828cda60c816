#pragma once

#include <QString>
#include <QStringView>

#include <chrono>
#include <compare>
#include <optional>

class QDateTime;

/// A point in time with microsecond precision, and its ISO-8601 text as stored records and the backend
/// write it.
class Timestamp {
public:
    constexpr Timestamp() = default;
    static constexpr Timestamp fromMicrosecondsSinceEpoch(qint64 micros) { return Timestamp(micros); }
    static Timestamp fromDateTime(const QDateTime& dateTime);

    /// Reads "2024-05-01", "2024-05-01T10:20", "2024-05-01 10:20:30.123456" and the like, with an
    /// optional zone ("Z", "+02", "+0200", "+02:00"); text without a zone is local time. Digits past
    /// microseconds are dropped. Nothing for text that is no valid date and time.
    static std::optional<Timestamp> parseIso8601(QStringView text);
    /// UTC, "2024-05-01T10:20:30.123Z", with three more digits when there are microseconds.
    QString toIso8601() const;

    constexpr qint64 microsecondsSinceEpoch() const { return m_micros; }
    QDateTime toDateTime() const;

    constexpr Timestamp operator+(std::chrono::microseconds delta) const {
        return Timestamp(m_micros + delta.count());
    }
    constexpr std::chrono::microseconds operator-(const Timestamp& other) const {
        return std::chrono::microseconds(m_micros - other.m_micros);
    }
    constexpr auto operator<=>(const Timestamp&) const = default;

private:
    constexpr explicit Timestamp(qint64 micros) : m_micros(micros) {}

    qint64 m_micros = 0;
};
