#pragma once

#include "core/exceptions/attachment_exception.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// What attachment validation found: errors stop a send, warnings are only passed along.
class AttachmentValidationResult {
public:
    /// Valid, without errors. Callers pass no list rather than an empty one.
    static AttachmentValidationResult success(std::optional<QStringList> warnings = std::nullopt);
    static AttachmentValidationResult failure(QList<AttachmentException> errors,
                                              std::optional<QStringList> warnings = std::nullopt);

    bool isValid() const { return m_isValid; }
    /// In the order found; absent on success.
    const std::optional<QList<AttachmentException>>& errors() const { return m_errors; }
    /// In the order found; absent when there are none.
    const std::optional<QStringList>& warnings() const { return m_warnings; }

    /// "AttachmentValidationResult(isValid: …, errors: […], warnings: […])", absent lists as "null".
    QString toString() const;

    bool operator==(const AttachmentValidationResult&) const = default;

private:
    AttachmentValidationResult(bool isValid, std::optional<QList<AttachmentException>> errors,
                               std::optional<QStringList> warnings);

    bool m_isValid;
    std::optional<QList<AttachmentException>> m_errors;
    std::optional<QStringList> m_warnings;
};

/// "[a, b]" for a list of texts, "null" for none: how the attachment records write their warning lists.
QString attachmentWarningsText(const std::optional<QStringList>& warnings);
