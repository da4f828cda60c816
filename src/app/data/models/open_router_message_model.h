#pragma once

#include "data/models/open_router_image_content_model.h"
#include "data/models/open_router_message_role_enum.h"
#include "data/models/open_router_text_content_model.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <variant>

/// One content part: a part record or a ready-made JSON object (such as a file part), sent as it stands.
using OpenRouterContentPart =
    std::variant<OpenRouterTextContentModel, OpenRouterImageContentModel, QJsonObject>;
/// A message's content: null, a text, or parts in the order the gateway reads them.
using OpenRouterMessageContent = std::variant<std::monostate, QString, QList<OpenRouterContentPart>>;

/// One message of a completion request. It is written, never read back.
struct OpenRouterMessageModel {
    OpenRouterMessageRoleEnum role = OpenRouterMessageRoleEnum::user;
    OpenRouterMessageContent content{};

    static OpenRouterMessageModel fromText(OpenRouterMessageRoleEnum role, const QString& text);
    static OpenRouterMessageModel fromParts(OpenRouterMessageRoleEnum role,
                                            QList<OpenRouterContentPart> parts);

    /// The text content; nullptr when the content is null or a parts list.
    const QString* textContent() const { return std::get_if<QString>(&content); }
    /// The parts; nullptr when the content is null or a text.
    const QList<OpenRouterContentPart>* partsContent() const {
        return std::get_if<QList<OpenRouterContentPart>>(&content);
    }

    /// The content as it goes on the wire: a string, null, or an array of part objects.
    QJsonValue contentJson() const;
    /// {"role", "content"}.
    QJsonObject toJson() const;

    static QJsonObject partToJson(const OpenRouterContentPart& part);

    bool operator==(const OpenRouterMessageModel&) const = default;
};
