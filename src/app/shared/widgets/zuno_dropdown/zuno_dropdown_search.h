#pragma once

#include "shared/helpers/regex_service.h"
#include "shared/widgets/zuno_dropdown/zuno_dropdown_item.h"

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <functional>

/// The dropdown's search filter.
class ZunoDropdownSearch {
public:
    /// The entries of the `candidates` that `matches` accepts against the query's pattern (case ignored),
    /// in the candidates' order, each labelled by `labelOf`.
    template <typename T>
    static QList<ZunoDropdownItem<T>> getItems(
        const QString& query, const QList<T>& candidates, const std::function<QString(const T&)>& labelOf,
        const std::function<bool(const T&, const QRegularExpression&)>& matches) {
        const QRegularExpression pattern(RegexService::searchByWords(query),
                                         QRegularExpression::CaseInsensitiveOption);
        QList<ZunoDropdownItem<T>> items;
        for (const T& candidate : candidates) {
            if (matches(candidate, pattern)) {
                ZunoDropdownItem<T> item;
                item.label = labelOf(candidate);
                item.value = candidate;
                items.append(item);
            }
        }
        return items;
    }
};
