#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <span>
#include <utility>

/// The value names of an enumeration, in declaration order: the texts its JSON and row forms use.
template <typename E>
class EnumNames {
public:
    using Entry = std::pair<E, const char*>;

    constexpr EnumNames(const char* enumName, std::span<const Entry> entries)
        : m_enumName(enumName), m_entries(entries) {}

    const char* enumName() const { return m_enumName; }

    QString nameOf(E value) const {
        for (const auto& [entry, name] : m_entries) {
            if (entry == value) {
                return QLatin1String(name);
            }
        }
        return {};
    }

    /// The value whose name is exactly `name`.
    std::optional<E> valueOf(QStringView name) const {
        for (const auto& [entry, entryName] : m_entries) {
            if (name == QLatin1String(entryName)) {
                return entry;
            }
        }
        return std::nullopt;
    }

    /// The value whose name equals `name` when both are lower-cased.
    std::optional<E> valueOfIgnoringCase(QStringView name) const {
        for (const auto& [entry, entryName] : m_entries) {
            if (name.compare(QLatin1String(entryName), Qt::CaseInsensitive) == 0) {
                return entry;
            }
        }
        return std::nullopt;
    }

    QStringList names() const {
        QStringList result;
        for (const auto& entry : m_entries) {
            result.append(QLatin1String(entry.second));
        }
        return result;
    }

private:
    const char* m_enumName;
    std::span<const Entry> m_entries;
};
