#pragma once

#include "data/models/context_model.h"

#include "core/helpers/uuid_generator.h"
#include "platform/time/clock.h"
#include "platform/time/timestamp.h"

#include <QJsonObject>
#include <QList>
#include <QString>

/// A named writing identity with a description and the knowledge contexts the user gave it. A changed
/// persona is a new record with the same id and creation time.
struct PersonaModel {
    /// A random UUID given at creation; never changes.
    QString id{};
    QString name{};
    QString description{};
    /// In the order they were added.
    QList<ContextModel> contexts{};
    Timestamp createdAt{};

    /// A persona made now with a new id.
    static PersonaModel create(const QString& name, const QString& description,
                               const QList<ContextModel>& contexts, const Clock& clock = Clock::system(),
                               const UuidGenerator& uuids = UuidGenerator());

    /// Needs "id", "name", "description" and "createdAt" as texts; a missing or null "contexts" is an
    /// empty list. Throws JsonReadError, also for a context that cannot be read.
    static PersonaModel fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    bool operator==(const PersonaModel&) const = default;
};
