#pragma once

#include "data/models/attachment_model.h"

#include <QList>
#include <QMetaType>
#include <QStringList>

#include <optional>

/// What the swap-backgrounds sheet hands to its opener: the subject, and the new background as a picture,
/// a description (as typed, possibly empty) or both.
struct BackgroundReplacementData {
    AttachmentModel subjectImage;
    std::optional<AttachmentModel> backgroundImage;
    QString backgroundDescription;

    /// Three prompts in a fixed order: the description's prompt three times without a background picture,
    /// else the three templates, each followed by the description when there is one.
    QStringList generatePromptVariations() const;
    /// The subject, then the background picture when there is one.
    QList<AttachmentModel> getAttachments() const;

    /// The three replacement templates in their stored order.
    static const QStringList& promptTemplates();

    bool operator==(const BackgroundReplacementData&) const = default;
};

Q_DECLARE_METATYPE(BackgroundReplacementData)
