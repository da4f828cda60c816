/*
 * Builds validation outcomes and writes them as text. The factories fix the flag and the error
 * list together: a success has no list, a failure keeps the one it was given. The warnings part of
 * the text comes from attachmentWarningsText, which AttachmentProcessingResult uses as well, so
 * both records print warnings alike.
 */
#include "core/exceptions/attachment_validation_result.h"

AttachmentValidationResult::AttachmentValidationResult(bool isValid,
                                                       std::optional<QList<AttachmentException>> errors,
                                                       std::optional<QStringList> warnings)
    : m_isValid(isValid), m_errors(std::move(errors)), m_warnings(std::move(warnings)) {}

AttachmentValidationResult AttachmentValidationResult::success(std::optional<QStringList> warnings) {
    return AttachmentValidationResult(true, std::nullopt, std::move(warnings));
}

// The list is taken without a look at its content: an empty one still makes the outcome invalid
// and prints as "[]".
AttachmentValidationResult AttachmentValidationResult::failure(QList<AttachmentException> errors,
                                                               std::optional<QStringList> warnings) {
    return AttachmentValidationResult(false, std::move(errors), std::move(warnings));
}

QString AttachmentValidationResult::toString() const {
    // Stays "null" when there is no list at all.
    QString errors = QStringLiteral("null");
    if (m_errors) {
        QStringList parts;
        for (const AttachmentException& error : *m_errors) {
            parts.append(error.toString());
        }
        errors = QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return QStringLiteral("AttachmentValidationResult(isValid: ") +
           (m_isValid ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", errors: ") +
           errors + QStringLiteral(", warnings: ") + attachmentWarningsText(m_warnings) + QLatin1Char(')');
}

QString attachmentWarningsText(const std::optional<QStringList>& warnings) {
    if (!warnings) {
        return QStringLiteral("null");
    }
    return QLatin1Char('[') + warnings->join(QStringLiteral(", ")) + QLatin1Char(']');
}
