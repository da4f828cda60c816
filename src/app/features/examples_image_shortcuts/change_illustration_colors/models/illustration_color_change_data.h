#pragma once

#include "data/models/attachment_model.h"

#include <QList>
#include <QMetaType>
#include <QStringList>

/// What the illustration-colours sheet hands to its opener: the illustration and the wanted change as
/// typed.
struct IllustrationColorChangeData {
    AttachmentModel illustrationImage;
    QString colorChangeDescription;

    /// The three recolouring templates in an order drawn anew on every call, filled with the description.
    QStringList generatePromptVariations() const;
    /// The illustration alone.
    QList<AttachmentModel> getAttachments() const;

    /// The recolouring templates in their stored order.
    static const QList<QString>& promptTemplates();

    bool operator==(const IllustrationColorChangeData&) const = default;
};

Q_DECLARE_METATYPE(IllustrationColorChangeData)
