/*
 * Builds the messages of a completion request and turns them into JSON. The two factories fill the
 * content variant with a text or a list of parts. toJson() then asks contentJson() for the
 * matching JSON shape, and a list sends each part through partToJson().
 */
#include "data/models/open_router_message_model.h"

#include <QJsonArray>

#include <utility>

OpenRouterMessageModel OpenRouterMessageModel::fromText(OpenRouterMessageRoleEnum role, const QString& text) {
    return OpenRouterMessageModel{.role = role, .content = text};
}

OpenRouterMessageModel OpenRouterMessageModel::fromParts(OpenRouterMessageRoleEnum role,
                                                         QList<OpenRouterContentPart> parts) {
    return OpenRouterMessageModel{.role = role, .content = std::move(parts)};
}

QJsonObject OpenRouterMessageModel::partToJson(const OpenRouterContentPart& part) {
    return std::visit(
        [](const auto& value) -> QJsonObject {
            // A QJsonObject has no toJson(), so the branch must be chosen at compile time; with a
            // plain if, the other branch would not compile for it.
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, QJsonObject>) {
                return value;
            } else {
                return value.toJson();
            }
        },
        part);
}

QJsonValue OpenRouterMessageModel::contentJson() const {
    if (const QString* text = textContent()) {
        return *text;
    }
    if (const QList<OpenRouterContentPart>* parts = partsContent()) {
        QJsonArray array;
        for (const OpenRouterContentPart& part : *parts) {
            array.append(partToJson(part));
        }
        return array;
    }
    // Reached only for std::monostate; an empty parts list gives an empty array, not null.
    return QJsonValue::Null;
}

QJsonObject OpenRouterMessageModel::toJson() const {
    QJsonObject json;
    json.insert(u"role", toString(role));
    json.insert(u"content", contentJson());
    return json;
}
