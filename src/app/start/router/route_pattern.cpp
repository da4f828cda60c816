/*
 * Turns a path pattern into one anchored regular expression at construction and reads parameters
 * from its capture groups on each match. Patterns and paths both go through normalise, so a
 * trailing '/' on either makes no difference. Joining normalises too, which keeps nested routes in
 * the same form.
 */
#include "start/router/route_pattern.h"

#include <QUrl>

namespace {

const QRegularExpression& parameterExpression() {
    static const QRegularExpression expression(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    return expression;
}

}  // namespace

RoutePattern::RoutePattern(const QString& pattern) : m_pattern(normalise(pattern)) {
    QString expression = QStringLiteral("^");
    qsizetype at = 0;
    auto it = parameterExpression().globalMatch(m_pattern);
    while (it.hasNext()) {
        const QRegularExpressionMatch parameter = it.next();
        expression += QRegularExpression::escape(m_pattern.mid(at, parameter.capturedStart() - at));
        expression += QStringLiteral("([^/]+)");
        // Literal text is escaped and adds no groups, so m_parameters[i] belongs to capture group
        // i + 1: "/chat-:chatId" puts chatId in group 1.
        m_parameters.append(parameter.captured(1));
        at = parameter.capturedEnd();
    }
    expression += QRegularExpression::escape(m_pattern.mid(at));
    expression += u'$';
    m_expression.setPattern(expression);
}

std::optional<QMap<QString, QString>> RoutePattern::match(const QString& path) const {
    const QRegularExpressionMatch found = m_expression.match(normalise(path));
    if (!found.hasMatch()) {
        return std::nullopt;
    }
    QMap<QString, QString> parameters;
    for (qsizetype i = 0; i < m_parameters.size(); ++i) {
        parameters.insert(m_parameters[i], QUrl::fromPercentEncoding(found.captured(int(i) + 1).toUtf8()));
    }
    return parameters;
}

QString RoutePattern::join(const QString& parent, const QString& child) {
    // A child with a leading '/' ignores its parent; otherwise "/" and "a" give "/a", not "//a".
    if (child.startsWith(u'/') || parent.isEmpty()) {
        return normalise(child);
    }
    const QString base = normalise(parent);
    return normalise(base == QStringLiteral("/") ? u'/' + child : base + u'/' + child);
}

QString RoutePattern::normalise(const QString& path) {
    QString result = path;
    // The size check keeps "/" itself.
    while (result.size() > 1 && result.endsWith(u'/')) {
        result.chop(1);
    }
    return result.isEmpty() ? QStringLiteral("/") : result;
}
