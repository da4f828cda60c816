/*
 * Keeps the published persona list in step with the storage service. Each edit is stored first and
 * published only after the save or delete has finished, so a failed write leaves the list and the
 * selection as they were. The context edits work on a copy of the persona and go through
 * updatePersona, which saves it whole. Failures from all these operations end in publishFailure.
 */
#include "features/home/cubit/persona_cubit.h"

#include "data/local/persona_storage_service.h"

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"

#include <QPointer>

#include <algorithm>

// Only a reference to `clock` is kept, so the clock must outlive this object.
PersonaCubit::PersonaCubit(std::shared_ptr<PersonaStorageService> storage, const Clock& clock,
                           QObject* parent)
    : Cubit(PersonaState{}, parent), m_storage(std::move(storage)), m_clock(clock) {
    loadPersonas();
}

void PersonaCubit::loadPersonas() {
    PersonaState loading = state();
    loading.status = ZunoStatus::loading;
    emit(loading);
    try {
        // Read again after the emit above, so this copy starts from the loading state; a throwing
        // read leaves the previous personas in place.
        PersonaState loaded = state();
        loaded.personas = m_storage->getPersonas();
        loaded.status = ZunoStatus::success;
        emit(std::move(loaded));
    } catch (...) {
        publishFailure(std::current_exception());
    }
}

QCoro::Task<> PersonaCubit::addPersona(QString name, QString description, QList<ContextModel> contexts) {
    // The object may be destroyed while the save is awaited; `self` is then null and no member may
    // be touched.
    QPointer self(this);
    // A share of its own keeps the service alive until the save ends, even if this object goes
    // first.
    const std::shared_ptr<PersonaStorageService> storage = m_storage;
    try {
        const PersonaModel persona = PersonaModel::create(name, description, contexts, m_clock, m_uuids);
        QCoro::Task<> saving = storage->savePersona(persona);
        co_await std::move(saving);
        if (!self) {
            co_return;
        }
        // The state is copied after the wait, not before it, so changes published meanwhile are
        // kept.
        PersonaState next = state();
        next.personas.append(persona);
        next.selectedPersona = persona;
        safeEmit(std::move(next));
    } catch (...) {
        if (self) {
            publishFailure(std::current_exception());
        }
    }
}

QCoro::Task<> PersonaCubit::updatePersona(PersonaModel persona) {
    QPointer self(this);
    const std::shared_ptr<PersonaStorageService> storage = m_storage;
    try {
        QCoro::Task<> saving = storage->savePersona(persona);
        co_await std::move(saving);
        if (!self) {
            co_return;
        }
        PersonaState next = state();
        next.personas = m_storage->getPersonas();
        if (next.selectedPersona && next.selectedPersona->id == persona.id) {
            next.selectedPersona = persona;
        }
        safeEmit(std::move(next));
    } catch (...) {
        if (self) {
            publishFailure(std::current_exception());
        }
    }
}

QCoro::Task<> PersonaCubit::deletePersona(QString id) {
    QPointer self(this);
    const std::shared_ptr<PersonaStorageService> storage = m_storage;
    try {
        QCoro::Task<> deleting = storage->deletePersona(id);
        co_await std::move(deleting);
        if (!self) {
            co_return;
        }
        PersonaState next = state();
        next.personas.removeIf([&id](const PersonaModel& persona) { return persona.id == id; });
        // The selection is a separate copy of the persona, so removing the list entry does not
        // clear it.
        if (next.selectedPersona && next.selectedPersona->id == id) {
            next.selectedPersona.reset();
        }
        safeEmit(std::move(next));
    } catch (...) {
        if (self) {
            publishFailure(std::current_exception());
        }
    }
}

void PersonaCubit::selectPersona(const PersonaModel& persona) {
    PersonaState next = state();
    next.selectedPersona = persona;
    emit(std::move(next));
}

QCoro::Task<> PersonaCubit::addContextToPersona(QString personaId, ContextModel context) {
    // A copy, so the edit below does not touch the published state before the save succeeds.
    std::optional<PersonaModel> persona = personaWithId(personaId);
    if (!persona) {
        co_return;
    }
    persona->contexts.append(context);
    QCoro::Task<> updating = updatePersona(std::move(*persona));
    co_await std::move(updating);
}

QCoro::Task<> PersonaCubit::removeContextFromPersona(QString personaId, QString contextId) {
    std::optional<PersonaModel> persona = personaWithId(personaId);
    if (!persona) {
        co_return;
    }
    // An unknown context id removes nothing, yet the persona is still saved and published.
    persona->contexts.removeIf([&contextId](const ContextModel& context) { return context.id == contextId; });
    QCoro::Task<> updating = updatePersona(std::move(*persona));
    co_await std::move(updating);
}

std::optional<PersonaModel> PersonaCubit::personaWithId(const QString& id) const {
    const QList<PersonaModel>& personas = state().personas;
    const auto found = std::find_if(personas.cbegin(), personas.cend(),
                                    [&id](const PersonaModel& persona) { return persona.id == id; });
    return found == personas.cend() ? std::nullopt : std::optional<PersonaModel>(*found);
}

void PersonaCubit::publishFailure(const std::exception_ptr& failure) {
    const QString text = exceptionText(failure);
    logError(QStringLiteral("PersonaCubit: ") + text);
    // Only the status and the text change; personas and selection stay usable after a failure.
    PersonaState next = state();
    next.status = ZunoStatus::error;
    next.errorMessage = text;
    safeEmit(std::move(next));
}
