#pragma once

#include "data/models/context_type.h"
#include "platform/time/clock.h"

#include <QJsonObject>
#include <QString>

/// A knowledge context: reference material with a short description a model wrote for it.
struct ContextModel {
    /// The creation time in whole milliseconds since the epoch, in decimal.
    QString id{};
    QString name{};
    QString content{};
    QString summary{};
    ContextType type = ContextType::text;

    /// A context made now; two made in the same millisecond share an id.
    static ContextModel create(const QString& content, const QString& name, const QString& summary,
                               ContextType type, const Clock& clock = Clock::system());

    /// Needs "id", "name", "content", "summary" as texts and "type" as a whole number 0–2.
    /// Throws JsonReadError.
    static ContextModel fromJson(const QJsonObject& json);
    /// The five keys, "type" as its position.
    QJsonObject toJson() const;

    bool operator==(const ContextModel&) const = default;
};
