#pragma once

#include "data/local/stored_value.h"
#include "data/models/persona_model.h"

#include "core/di/service_locator.h"

#include <QCoroTask>
#include <QList>

/// The user's personas, as one JSON list in the common box in the order they were made. Reads never
/// fail; writes log their failures and throw them. A stored list that cannot be read is set aside by the
/// next write, never overwritten.
class PersonaStorageService {
public:
    explicit PersonaStorageService(ServiceLocator& locator = serviceLocator());

    /// The stored personas in order; none when nothing is stored or the list cannot be read.
    QList<PersonaModel> getPersonas() const;
    /// Replaces the first stored persona with the same id in place, else appends `persona`.
    QCoro::Task<> savePersona(PersonaModel persona);
    /// Removes every stored persona with `id`.
    QCoro::Task<> deletePersona(QString id);

private:
    StoredValue<QList<PersonaModel>> readPersonas() const;
    void store(const StoredValue<QList<PersonaModel>>& previous, const QList<PersonaModel>& personas);

    ServiceLocator& m_locator;
};
