#pragma once

#include <QList>
#include <QPair>
#include <QString>

/// Key and value pairs that a log line carries after its message, in order.
using LogContext = QList<QPair<QString, QString>>;

/// A logger bound to the name of one service of the prompt-enhancement set.
class ServiceLogger {
public:
    explicit ServiceLogger(QString serviceName) : m_serviceName(std::move(serviceName)) {}

    const QString& serviceName() const { return m_serviceName; }
    /// Writes `message` at info level, marked with the set's and the service's name.
    void info(const QString& message, const LogContext& context = {}) const;

private:
    QString m_serviceName;
};
