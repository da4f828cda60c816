#pragma once

#include "data/models/attachment_model.h"

#include <QList>
#include <QMetaType>
#include <QStringList>

/// What the remove-objects sheet hands to its opener: the picture and what to erase from it, as typed.
struct RemoveObjectData {
    AttachmentModel subjectImage;
    QString objectDescription;

    /// The three removal prompts in their fixed order, naming the object as typed.
    QStringList generatePromptVariations() const;
    /// The picture alone.
    QList<AttachmentModel> getAttachments() const;

    bool operator==(const RemoveObjectData&) const = default;
};

Q_DECLARE_METATYPE(RemoveObjectData)
