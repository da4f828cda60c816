/*
 * Carries the outcome of an attachment step as one value holding either a payload or an error, and
 * writes that value as text. The constructor is private, so a result is built from its parts
 * through the two static factories, which set the flag together with the matching optional and so
 * keep them in agreement. When a result is written out, its payload goes through
 * AttachmentPayloadText, chosen at compile time by the payload type, while the error and the
 * warnings go through their own text functions.
 */
#pragma once

#include "core/exceptions/attachment_exception.h"
#include "core/exceptions/attachment_validation_result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

/// How AttachmentProcessingResult names and writes its payload. Each payload type has a specialisation
/// (records specialise it beside their own header), so a result of an unnamed type does not compile.
template <typename T>
struct AttachmentPayloadText;

template <>
struct AttachmentPayloadText<QString> {
    static QString typeName() { return QStringLiteral("String"); }
    // The string is written without quotes, so a payload that reads "null" prints the same as an
    // absent one.
    static QString text(const QString& value) { return value; }
};

template <>
struct AttachmentPayloadText<QByteArray> {
    static QString typeName() { return QStringLiteral("Uint8List"); }
    // Writes the bytes as decimal numbers from 0 to 255. The cast to quint8 matters where char is
    // signed: without it the byte 0xFF would print as -1. The bytes 0x01 0xFF give "[1, 255]", an
    // empty array gives "[]".
    static QString text(const QByteArray& bytes) {
        QStringList values;
        values.reserve(bytes.size());
        for (const char byte : bytes) {
            values.append(QString::number(quint8(byte)));
        }
        return QLatin1Char('[') + values.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
};

template <typename T>
struct AttachmentPayloadText<QList<T>> {
    // Recurses into the element type, so a list of byte arrays is named "List<Uint8List>".
    static QString typeName() {
        return QStringLiteral("List<") + AttachmentPayloadText<T>::typeName() + QLatin1Char('>');
    }
    static QString text(const QList<T>& values) {
        QStringList parts;
        for (const T& value : values) {
            parts.append(AttachmentPayloadText<T>::text(value));
        }
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
};

/// The outcome of one attachment preparation step: its payload on success, its error on failure, and
/// the warnings gathered on the way.
template <typename T>
class AttachmentProcessingResult {
public:
    // Without warnings the list stays absent, which differs from an empty one: the first prints
    // "null", the second "[]", and the two compare unequal.
    static AttachmentProcessingResult success(T data, std::optional<QStringList> warnings = std::nullopt) {
        return AttachmentProcessingResult(true, std::move(data), std::nullopt, std::move(warnings));
    }
    static AttachmentProcessingResult failure(AttachmentException error,
                                              std::optional<QStringList> warnings = std::nullopt) {
        return AttachmentProcessingResult(false, std::nullopt, std::move(error), std::move(warnings));
    }

    bool isSuccess() const { return m_isSuccess; }
    /// Absent on failure.
    const std::optional<T>& data() const { return m_data; }
    /// Absent on success.
    const std::optional<AttachmentException>& error() const { return m_error; }
    const std::optional<QStringList>& warnings() const { return m_warnings; }

    /// "AttachmentProcessingResult<T>(isSuccess: …, data: …, error: …, warnings: …)", absent values as
    /// "null".
    QString toString() const {
        const QString data = m_data ? AttachmentPayloadText<T>::text(*m_data) : QStringLiteral("null");
        const QString error = m_error ? m_error->toString() : QStringLiteral("null");
        return QStringLiteral("AttachmentProcessingResult<") + AttachmentPayloadText<T>::typeName() +
               QStringLiteral(">(isSuccess: ") +
               (m_isSuccess ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", data: ") +
               data + QStringLiteral(", error: ") + error + QStringLiteral(", warnings: ") +
               attachmentWarningsText(m_warnings) + QLatin1Char(')');
    }

    // Compares member by member, so it is usable only when T has an equality of its own.
    bool operator==(const AttachmentProcessingResult&) const = default;

private:
    AttachmentProcessingResult(bool isSuccess, std::optional<T> data,
                               std::optional<AttachmentException> error, std::optional<QStringList> warnings)
        : m_isSuccess(isSuccess),
          m_data(std::move(data)),
          m_error(std::move(error)),
          m_warnings(std::move(warnings)) {}

    bool m_isSuccess;
    std::optional<T> m_data;
    std::optional<AttachmentException> m_error;
    std::optional<QStringList> m_warnings;
};
