#pragma once

#include "features/home/cubit/persona_state.h"

#include "core/helpers/uuid_generator.h"
#include "core/state/cubit.h"
#include "platform/time/clock.h"

#include <QCoroTask>
#include <QMetaType>

#include <memory>

class PersonaStorageService;

/// Creates, edits, selects and deletes personas and their knowledge contexts. Every operation catches
/// its failures and publishes them as status error with the failure's text; none throws.
class PersonaCubit : public Cubit<PersonaState> {
    Q_OBJECT

public:
    /// Loads the stored personas at once.
    explicit PersonaCubit(std::shared_ptr<PersonaStorageService> storage,
                          const Clock& clock = Clock::system(), QObject* parent = nullptr);

    void loadPersonas();
    /// Stores a new persona at the end of the list and selects it.
    QCoro::Task<> addPersona(QString name, QString description, QList<ContextModel> contexts);
    /// Stores `persona` over the one with its id and publishes the list read back; a selected persona of
    /// that id is replaced by `persona`.
    QCoro::Task<> updatePersona(PersonaModel persona);
    /// Removes the personas with `id`; the selection goes with them.
    QCoro::Task<> deletePersona(QString id);
    void selectPersona(const PersonaModel& persona);
    /// Appends `context` to the persona with `personaId`; nothing for an unknown id.
    QCoro::Task<> addContextToPersona(QString personaId, ContextModel context);
    /// Removes every context with `contextId` from the persona with `personaId`; nothing for an unknown id.
    QCoro::Task<> removeContextFromPersona(QString personaId, QString contextId);

private:
    std::optional<PersonaModel> personaWithId(const QString& id) const;
    void publishFailure(const std::exception_ptr& failure);

    std::shared_ptr<PersonaStorageService> m_storage;
    const Clock& m_clock;
    UuidGenerator m_uuids;
};

// The chat screen hands its persona holder to the pages it opens as a route's extra value.
Q_DECLARE_METATYPE(std::shared_ptr<PersonaCubit>)
