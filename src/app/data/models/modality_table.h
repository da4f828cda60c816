#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

/// One modality kind with its value name and English texts; a table lists the kinds in declaration order.
template <typename E>
struct ModalityEntry {
    E value;
    const char* name;
    const char* label;
    const char* description;
};

namespace ModalityTable {

template <typename E, std::size_t N>
const ModalityEntry<E>& entryOf(const std::array<ModalityEntry<E>, N>& entries, E value) {
    return entries[std::size_t(value)];
}

/// A gateway modality text, trimmed and lower-cased: a value name, or "documents" for `document`.
template <typename E, std::size_t N>
std::optional<E> parse(const std::array<ModalityEntry<E>, N>& entries, QStringView text, E document) {
    const QString normalized = text.trimmed().toString().toLower();
    if (normalized.isEmpty()) {
        return std::nullopt;
    }
    if (normalized == QLatin1String("documents")) {
        return document;
    }
    for (const ModalityEntry<E>& entry : entries) {
        if (normalized == QLatin1String(entry.name)) {
            return entry.value;
        }
    }
    return std::nullopt;
}

}  // namespace ModalityTable
