#pragma once

#include "data/models/attachment_model.h"

#include <QList>
#include <QMetaType>
#include <QStringList>

#include <optional>

/// What the replace-element sheet hands to its opener: the picture to edit, what to replace with what
/// (trimmed), and optionally a picture of the replacement.
struct ReplaceElementData {
    AttachmentModel sourceImage;
    QString description;
    std::optional<AttachmentModel> referenceImage;

    /// One prompt without a reference picture, three in a fixed order with one.
    QStringList generatePromptVariations() const;
    /// The source, then the reference picture when there is one.
    QList<AttachmentModel> getAttachments() const;

    bool operator==(const ReplaceElementData&) const = default;
};

Q_DECLARE_METATYPE(ReplaceElementData)
