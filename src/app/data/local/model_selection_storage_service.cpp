/*
 * Keeps two selected model ids, one for text and one for images, each as text under its own key of
 * the Box. Reading has two stages: getSavedModelId() accepts only non-empty text and sets anything
 * else aside, then getValidatedSavedModel() looks the id up among the models it is given and
 * removes it when it is not there. Both are const yet can change the Box. They log failures and
 * return nullopt, while saving and clearing log and rethrow.
 */
#include "data/local/model_selection_storage_service.h"

#include "core/constants/storage_constants.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "data/local/stored_value.h"

#include <algorithm>
#include <stdexcept>

namespace {

const QString kModelSelectionOwner = QStringLiteral("ModelSelectionStorageService");
const QString kModelSelectionLogPrefix = QStringLiteral("ModelSelectionStorageService: ");

const QString& selectionKey(bool isImageModel) {
    return isImageModel ? StorageConstants::selectedImageModelKey()
                        : StorageConstants::selectedTextModelKey();
}

// Whatever is stored counts as present, so the reader can tell a value of another type from nothing.
std::optional<BoxValue> keepStoredSelection(const BoxValue& value) {
    return value;
}

}  // namespace

ModelSelectionStorageService::ModelSelectionStorageService(ServiceLocator& locator) : m_locator(locator) {}

std::optional<QString> ModelSelectionStorageService::getSavedModelId(bool isImageModel) const {
    const QString& key = selectionKey(isImageModel);
    const StoredValue<BoxValue> stored = StoredValue<BoxValue>::read(m_locator, key, keepStoredSelection);
    // Having no entry is the normal first-run case and is logged as information. An entry that
    // could not be read is logged as an error below and is not set aside here.
    if (stored.state == StoredValue<BoxValue>::State::absent) {
        logInfo(kModelSelectionLogPrefix + QStringLiteral("No saved model found"));
        return std::nullopt;
    }
    if (stored.state != StoredValue<BoxValue>::State::present) {
        logError(kModelSelectionLogPrefix + QStringLiteral("Error getting saved model ID: ") +
                 stored.errorText());
        return std::nullopt;
    }
    // The type is checked before toText() is used. Only non-empty text returns from this chain; a
    // wrong type and an empty text both fall through to the clearing below.
    const bool isText = stored.value.type() == BoxValue::Type::text;
    if (!isText) {
        logWarning(kModelSelectionLogPrefix + QStringLiteral("Saved model data is not a string, found: ") +
                   BoxValue::typeName(stored.value.type()));
    } else if (stored.value.toText().isEmpty()) {
        logWarning(kModelSelectionLogPrefix +
                   QStringLiteral("Retrieved empty model ID, clearing corrupted data"));
    } else {
        return stored.value.toText();
    }
    // Kept aside rather than deleted, so nothing that was stored is lost.
    try {
        // A failure to set the value aside is only logged. The caller gets nullopt either way, and
        // the next read meets the same value again.
        logWarning(kModelSelectionLogPrefix + QStringLiteral("Clearing corrupted model selection data"));
        m_locator.get<Box>()->setAside(key);
    } catch (...) {
        logError(kModelSelectionLogPrefix +
                 QStringLiteral("Failed to clear corrupted model selection data: ") +
                 exceptionText(std::current_exception()));
    }
    return std::nullopt;
}

// `models` must be the complete, loaded list for this kind of model: an empty list matches
// nothing, so the saved selection would be removed.
std::optional<OpenRouterModelModel> ModelSelectionStorageService::getValidatedSavedModel(
    bool isImageModel, const QList<OpenRouterModelModel>& models) const {
    const std::optional<QString> savedId = getSavedModelId(isImageModel);
    if (!savedId) {
        logInfo(kModelSelectionLogPrefix + QStringLiteral("No saved model to validate"));
        return std::nullopt;
    }
    // The ids are compared exactly, and the first match wins. Comparing with the optional itself
    // is fine, as it is known to hold a value here.
    const auto saved =
        std::find_if(models.begin(), models.end(),
                     [&savedId](const OpenRouterModelModel& model) { return model.id == savedId; });
    if (saved != models.end()) {
        return *saved;
    }
    logWarning(kModelSelectionLogPrefix + QStringLiteral("Saved model ") + *savedId +
               QStringLiteral(" not found in available models, clearing invalid selection"));
    // Removed at once: a removal queued for later would also take the default that replaces it.
    try {
        // If the removal fails, the old id stays stored and is rejected again at the next
        // validation.
        remove(isImageModel);
    } catch (...) {
        logError(kModelSelectionLogPrefix + QStringLiteral("Failed to clear invalid selection: ") +
                 exceptionText(std::current_exception()));
    }
    return std::nullopt;
}

// Does the work for both public save methods. An empty id is refused up front because
// getSavedModelId() would treat it as corrupted; the check sits inside the try so that it is
// logged like other failures.
void ModelSelectionStorageService::save(bool isImageModel, const QString& modelId) {
    const QString kind = isImageModel ? QStringLiteral("image") : QStringLiteral("text");
    try {
        if (modelId.isEmpty()) {
            throw std::invalid_argument(isImageModel ? "Image model ID cannot be empty"
                                                     : "Text model ID cannot be empty");
        }
        const QString& key = selectionKey(isImageModel);
        // Read only to learn the state of the current entry, which prepareWrite() needs before
        // put() replaces it.
        const StoredValue<BoxValue> previous =
            StoredValue<BoxValue>::read(m_locator, key, keepStoredSelection);
        const std::shared_ptr<Box> box = m_locator.get<Box>();
        previous.prepareWrite(*box, key, kModelSelectionOwner);
        box->put(key, BoxValue::fromText(modelId));
        logDebug(kModelSelectionLogPrefix + QStringLiteral("Saved selected %1 model: ").arg(kind) + modelId);
    } catch (...) {
        logError(kModelSelectionLogPrefix + QStringLiteral("Error saving selected %1 model ").arg(kind) +
                 modelId + QStringLiteral(": ") + exceptionText(std::current_exception()));
        throw;
    }
}

// Nothing is awaited, so the save is done by the time the task is returned; an exception from
// save() reaches the caller when the task is awaited.
QCoro::Task<> ModelSelectionStorageService::saveSelectedTextModel(QString modelId) {
    save(false, modelId);
    co_return;
}

QCoro::Task<> ModelSelectionStorageService::saveSelectedImageModel(QString modelId) {
    save(true, modelId);
    co_return;
}

// Const because it changes the Box and not this object, which lets getValidatedSavedModel() call
// it. It catches nothing: each caller decides whether a failure is swallowed or thrown on.
void ModelSelectionStorageService::remove(bool isImageModel) const {
    m_locator.get<Box>()->remove(selectionKey(isImageModel));
}

// Unlike the clean-up in getValidatedSavedModel(), a failure here is rethrown, so the caller
// learns that the selection may still be stored.
QCoro::Task<> ModelSelectionStorageService::clearSelectedModel(bool isImageModel) {
    try {
        remove(isImageModel);
    } catch (...) {
        logError(kModelSelectionLogPrefix + QStringLiteral("Error clearing selected model: ") +
                 exceptionText(std::current_exception()));
        throw;
    }
    co_return;
}
