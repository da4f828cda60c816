#pragma once

#include <QString>

#include <stdexcept>

/// A reason why a document cannot be parsed, in words fit for the user ("Unsupported archive: .rar").
/// Thrown inside the parser only; the parser turns it into an unsuccessful FileParseResult.
class FileParseError : public std::runtime_error {
public:
    explicit FileParseError(const QString& reason)
        : std::runtime_error(reason.toStdString()), m_reason(reason) {}

    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
};
