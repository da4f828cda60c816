#pragma once

#include "data/models/attachment_model.h"

#include <QList>
#include <QMetaType>
#include <QStringList>

/// What the edit-illustrations sheet hands to its opener: the illustration and the wanted change as
/// typed.
struct EditIllustrationData {
    AttachmentModel illustrationImage;
    QString changeDescription;

    /// The three editing templates in an order drawn anew on every call, filled with the description.
    QStringList generatePromptVariations() const;
    /// The illustration alone.
    QList<AttachmentModel> getAttachments() const;

    /// The editing templates in their stored order.
    static const QList<QString>& promptTemplates();

    bool operator==(const EditIllustrationData&) const = default;
};

Q_DECLARE_METATYPE(EditIllustrationData)
