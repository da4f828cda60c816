#pragma once

#include "data/models/attachment_model.h"

#include <QList>
#include <QMetaType>
#include <QStringList>

#include <array>
#include <optional>

/// What the add-person-to-scene sheet hands to its opener: the person, the scene as a picture, a
/// description or both, and the three composition prompts drawn from six templates.
struct SceneGenerationData {
    AttachmentModel personImage;
    std::optional<AttachmentModel> sceneImage;
    /// Absent when nothing was typed, else as typed.
    std::optional<QString> sceneDescription;

    /// Three prompts on three different templates, in an order drawn anew on every call.
    QStringList generatePromptVariations() const;
    /// The person, then the scene when there is one.
    QList<AttachmentModel> getAttachments() const;

    /// The six composition templates in their stored order.
    static const std::array<QString, 6>& promptTemplates();

    bool operator==(const SceneGenerationData&) const = default;
};

Q_DECLARE_METATYPE(SceneGenerationData)
