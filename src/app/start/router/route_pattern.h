#pragma once

#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

/// A route's path pattern. A segment holds literal text and parameters written ":name", which take one
/// or more characters other than '/': "chat-:chatId" matches "chat-42" with chatId "42". Matching is
/// exact and case-sensitive, on the path alone.
class RoutePattern {
public:
    explicit RoutePattern(const QString& pattern);

    const QString& pattern() const { return m_pattern; }
    const QStringList& parameterNames() const { return m_parameters; }

    /// The parameters of `path`, percent-decoded; none when `path` does not match.
    std::optional<QMap<QString, QString>> match(const QString& path) const;

    /// `pattern` joined below `parent` with one '/' between them.
    static QString join(const QString& parent, const QString& child);
    /// `path` without a trailing '/', "/" for the empty path.
    static QString normalise(const QString& path);

private:
    QString m_pattern;
    QStringList m_parameters;
    QRegularExpression m_expression;
};
