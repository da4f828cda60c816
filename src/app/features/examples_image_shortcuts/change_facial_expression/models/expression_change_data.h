#pragma once

#include "data/models/attachment_model.h"

#include <QList>
#include <QMetaType>
#include <QStringList>

/// What the facial-expression sheet hands to its opener: the person and the wanted expressions as typed.
struct ExpressionChangeData {
    AttachmentModel personImage;
    QString expressions;

    /// The three expression prompts in their fixed order, with the expressions listed in lower case.
    QStringList generatePromptVariations() const;
    /// The person alone.
    QList<AttachmentModel> getAttachments() const;

    bool operator==(const ExpressionChangeData&) const = default;
};

Q_DECLARE_METATYPE(ExpressionChangeData)
