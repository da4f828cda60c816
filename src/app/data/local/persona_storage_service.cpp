/*
 * Keeps a list of personas as one JSON text under a single key of the box. Every change reads the
 * whole list, edits a copy and writes the whole list back through store(). The outcome of the read
 * travels along to store(), because it decides what happens to the old entry before it is
 * replaced. Failures are logged here; reads then go on with the value they have, and writes
 * rethrow.
 */
#include "data/local/persona_storage_service.h"

#include "core/constants/storage_constants.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/json/json_read_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

namespace {

const QString kPersonaStoreOwner = QStringLiteral("PersonaStorageService");
const QString kPersonaLogPrefix = QStringLiteral("PersonaStorageService: ");

// Nothing for the empty text, which stands for no personas.
std::optional<QList<PersonaModel>> decodePersonaList(const BoxValue& value) {
    const QString& text = value.toText();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Throwing, instead of returning nothing as for the empty text, keeps a damaged entry apart
    // from an unused one, so that the next write can set it aside.
    if (error.error != QJsonParseError::NoError) {
        throw JsonReadError(QStringLiteral("the stored personas are no JSON: ") + error.errorString());
    }
    if (!document.isArray()) {
        throw JsonReadError(QStringLiteral("the stored personas are no JSON list"));
    }
    QList<PersonaModel> personas;
    for (const QJsonValue& element : document.array()) {
        // One element of another type rejects the whole list. Skipping it would let the next save
        // write the list back without it.
        if (!element.isObject()) {
            throw JsonReadError(QStringLiteral("the stored personas hold something other than objects"));
        }
        personas.append(PersonaModel::fromJson(element.toObject()));
    }
    return personas;
}

// An empty list becomes "[]", which decodes to an empty list and not to the nothing that an empty
// text gives.
QString encodePersonaList(const QList<PersonaModel>& personas) {
    QJsonArray array;
    for (const PersonaModel& persona : personas) {
        array.append(persona.toJson());
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

}  // namespace

PersonaStorageService::PersonaStorageService(ServiceLocator& locator) : m_locator(locator) {}

// Logs a failed read but still returns the error with the value, since the writing methods need
// both.
StoredValue<QList<PersonaModel>> PersonaStorageService::readPersonas() const {
    auto stored =
        StoredValue<QList<PersonaModel>>::read(m_locator, StorageConstants::personasKey(), decodePersonaList);
    if (stored.error) {
        logError(kPersonaLogPrefix + QStringLiteral("Error retrieving personas: ") + stored.errorText());
    }
    return stored;
}

QList<PersonaModel> PersonaStorageService::getPersonas() const {
    return readPersonas().value;
}

// prepareWrite has to run before put: afterwards the old text would already be overwritten and
// could not be set aside. `previous` must come from a read of the same key with no write in
// between.
void PersonaStorageService::store(const StoredValue<QList<PersonaModel>>& previous,
                                  const QList<PersonaModel>& personas) {
    const std::shared_ptr<Box> box = m_locator.get<Box>();
    previous.prepareWrite(*box, StorageConstants::personasKey(), kPersonaStoreOwner);
    box->put(StorageConstants::personasKey(), BoxValue::fromText(encodePersonaList(personas)));
}

// There is no co_await between the read and the write, so the task does not suspend with a
// half-made change. Being a coroutine, it hands an exception to whoever awaits the task and not to
// the plain call.
QCoro::Task<> PersonaStorageService::savePersona(PersonaModel persona) {
    try {
        const StoredValue<QList<PersonaModel>> stored = readPersonas();
        QList<PersonaModel> personas = stored.value;
        // Assigning through the iterator keeps the position: saving b into a, b, c gives a, new b,
        // c, while saving d gives a, b, c, d.
        const auto sameId =
            std::find_if(personas.begin(), personas.end(),
                         [&persona](const PersonaModel& other) { return other.id == persona.id; });
        if (sameId == personas.end()) {
            personas.append(persona);
        } else {
            *sameId = persona;
        }
        store(stored, personas);
        // The name is the user's own text, so it stays out of the info log.
        logDebug(kPersonaLogPrefix + QStringLiteral("Saved persona ") + persona.name);
    } catch (...) {
        logError(kPersonaLogPrefix + QStringLiteral("Error saving persona: ") +
                 exceptionText(std::current_exception()));
        throw;
    }
    co_return;
}

QCoro::Task<> PersonaStorageService::deletePersona(QString id) {
    try {
        const StoredValue<QList<PersonaModel>> stored = readPersonas();
        QList<PersonaModel> remaining = stored.value;
        // An unknown id removes nothing; the unchanged list is still written and the deletion
        // still logged.
        remaining.removeIf([&id](const PersonaModel& persona) { return persona.id == id; });
        store(stored, remaining);
        logInfo(kPersonaLogPrefix + QStringLiteral("Deleted persona ") + id);
    } catch (...) {
        logError(kPersonaLogPrefix + QStringLiteral("Error deleting persona: ") +
                 exceptionText(std::current_exception()));
        throw;
    }
    co_return;
}
