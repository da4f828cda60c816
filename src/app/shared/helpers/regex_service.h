#pragma once

#include <QString>

/// Patterns for the dropdown's search.
class RegexService {
public:
    /// ".*" + the query's pieces between single spaces, each escaped, joined by ".*" + ".*": the words
    /// must occur in the typed order with anything between them.
    static QString searchByWords(const QString& query);
};
