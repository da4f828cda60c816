// The model catalogue, the selected models with their remembered choices, and the chat modes.
#include "features/home/cubit/home_cubit.h"

#include "core/errors/detached_task.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "data/local/favorites_storage_service.h"
#include "data/local/model_selection_storage_service.h"
#include "data/services/open_router_service.h"
#include "shared/services/global_message_service.h"

#include "platform/boxstore/box_error.h"

#include <QPointer>
#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace {

// A model that outputs both text and images counts as an image model, so the image and ask lists
// split by this test never share an entry.
bool modelHasImageOutput(const OpenRouterModelModel& model) {
    return model.supportedOutputModalities().contains(OutputModality::image);
}

// Models without a name sort by their id, so one nameless entry cannot fail the whole catalogue.
QString catalogueSortKey(const OpenRouterModelModel& model) {
    // Keys compare by character code, so case matters: "Zeta" sorts ahead of "alpha". A model with
    // neither name nor id gets an empty key and sorts first.
    return model.name.value_or(model.id.value_or(QString()));
}

QString chatModeName(ChatMode mode) {
    return chatModeNames().nameOf(mode);
}

// Returns a copy, so the result stays usable after the list it came from is replaced. Two empty
// optionals compare equal, so passing no id finds the first model that has no id either.
std::optional<OpenRouterModelModel> findModelWithId(const QList<OpenRouterModelModel>& models,
                                                    const std::optional<QString>& id) {
    const auto found = std::find_if(models.begin(), models.end(),
                                    [&id](const OpenRouterModelModel& model) { return model.id == id; });
    return found == models.end() ? std::nullopt : std::make_optional(*found);
}

// The favourite models of `models`, each once, in catalogue order.
QList<OpenRouterModelModel> favouritesAmong(const QList<OpenRouterModelModel>& models,
                                            const QStringList& favoriteIdList) {
    const QSet<QString> favoriteIds(favoriteIdList.begin(), favoriteIdList.end());
    QList<OpenRouterModelModel> favoriteModels;
    // Guards against a catalogue that repeats an id: for models a, b, a with a as favourite, the
    // result is a single a, taken from its first position.
    QSet<QString> taken;
    for (const OpenRouterModelModel& model : models) {
        if (model.id && favoriteIds.contains(*model.id) && !taken.contains(*model.id)) {
            taken.insert(*model.id);
            favoriteModels.append(model);
        }
    }
    return favoriteModels;
}

}  // namespace

// Works from the catalogue already in the state and makes no gateway call. If reading the
// favourites throws, nothing is emitted and the former favourites stay.
void HomeCubit::refreshFavorites() {
    try {
        HomeState next = state();
        next.favoriteModels = favouritesAmong(next.models, m_services.favorites->getFavoritesModel());
        emit(std::move(next));
    } catch (...) {
        logError(QStringLiteral("HomeCubit: Error refreshing favorites: ") +
                 exceptionText(std::current_exception()));
    }
}

QCoro::Task<> HomeCubit::getProvidersAndModels() {
    // The cubit can be destroyed while a gateway call is suspended. This pointer turns null then,
    // so it is tested after each await before any member is touched.
    QPointer self(this);
    // These copies live in the coroutine frame and keep both services alive across the awaits,
    // even when the cubit and its own references are gone.
    const std::shared_ptr<OpenRouterService> gateway = m_services.gateway;
    const std::shared_ptr<FavoritesStorageService> favorites = m_services.favorites;
    {
        HomeState next = state();
        next.status = ZunoStatus::loading;
        emit(std::move(next));
    }
    std::exception_ptr failure;
    // Keeps the follow-up work out of the try block, so an exception thrown while restoring the
    // saved model is not reported as a failed catalogue load.
    bool loaded = false;
    try {
        QList<OpenRouterProvider> providers = co_await gateway->getProviders();
        if (!self) {
            co_return;
        }
        QList<OpenRouterModelModel> models = co_await gateway->getAvailableModels();
        if (!self) {
            co_return;
        }
        // The gateway client reports every failure of the list as an empty list.
        if (models.isEmpty()) {
            throw std::runtime_error("the gateway listed no models");
        }
        // This list and the two below are built before the sort, so they keep the gateway's order
        // while the full catalogue is sorted by name. If the gateway lists text models Zed and
        // Alpha, the ask list is Zed, Alpha and the catalogue becomes Alpha, Zed.
        QList<OpenRouterModelModel> favoriteModels = favouritesAmong(models, favorites->getFavoritesModel());
        QList<OpenRouterModelModel> imageModels;
        QList<OpenRouterModelModel> askModels;
        for (const OpenRouterModelModel& model : std::as_const(models)) {
            (modelHasImageOutput(model) ? imageModels : askModels).append(model);
        }
        // The stable sort leaves models with equal keys in the gateway's order, so their order
        // does not vary between loads of the same list.
        std::stable_sort(models.begin(), models.end(),
                         [](const OpenRouterModelModel& left, const OpenRouterModelModel& right) {
                             return catalogueSortKey(left) < catalogueSortKey(right);
                         });
        // The copy is taken only after both awaits. One taken earlier would overwrite whatever
        // other operations published while the requests were running.
        HomeState next = state();
        next.status = ZunoStatus::success;
        next.providers = std::move(providers);
        next.models = std::move(models);
        next.favoriteModels = std::move(favoriteModels);
        next.cachedImageModels = std::move(imageModels);
        next.cachedAskModels = std::move(askModels);
        emit(std::move(next));
        loaded = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // Needed again here because an awaited call can also end by throwing after the cubit has been
    // destroyed, which skips the checks inside the try block.
    if (!self) {
        co_return;
    }
    if (loaded) {
        // A reload keeps the model that is already selected; the stored choice is consulted only
        // when there is none.
        if (!state().selectedModel) {
            co_await loadSavedModelSelection();
        }
        co_return;
    }
    logError(QStringLiteral("HomeCubit: Error loading providers and models: ") + exceptionText(failure));
    // The copy still holds the lists of an earlier load, so a failed reload changes only the
    // status and the error text.
    HomeState next = state();
    next.status = ZunoStatus::error;
    next.error = getErrorMessage(failure, QStringLiteral("Failed to load AI models"));
    emit(std::move(next));
    // Reached with models only when an earlier load succeeded. That older catalogue can still
    // supply a default.
    if (!state().selectedModel && !state().models.isEmpty()) {
        setDefaultModelSelection();
    }
}

// Restores the remembered text model, checked against the loaded catalogue. An empty catalogue, no
// valid saved model and a thrown error all end in setDefaultModelSelection, so the catalogue must
// be in the state before this runs.
QCoro::Task<> HomeCubit::loadSavedModelSelection() {
    if (state().models.isEmpty()) {
        logWarning(
            QStringLiteral("HomeCubit: No models available for validation, skipping saved model loading"));
        setDefaultModelSelection();
        co_return;
    }
    try {
        const std::optional<OpenRouterModelModel> saved =
            m_services.modelSelection->getValidatedSavedModel(false, state().models);
        if (saved) {
            HomeState next = state();
            next.selectedModel = saved;
            emit(std::move(next));
            logInfo(QStringLiteral("HomeCubit: Successfully loaded saved model selection: ") +
                    saved->id.value_or(QString()));
            co_return;
        }
        logInfo(QStringLiteral("HomeCubit: No valid saved model found, falling back to default selection"));
    } catch (...) {
        const QString failureText = exceptionText(std::current_exception());
        const QString lowered = failureText.toLower();
        // The kind is read from the message text and affects only the log line. Storage is tested
        // first, so a message naming both storage and validation is logged as a storage error.
        const QString kind = lowered.contains(QLatin1String("storage")) ? QStringLiteral("Storage error")
                             : lowered.contains(QLatin1String("validation"))
                                 ? QStringLiteral("Validation error")
                                 : QStringLiteral("Unexpected error");
        logError(QStringLiteral("HomeCubit: %1 while loading saved model selection: ").arg(kind) +
                 failureText);
    }
    setDefaultModelSelection();
}

// Prefers the model with kDefaultModelId and otherwise takes the first of the catalogue, which
// getProvidersAndModels has sorted by name. With no models it leaves the state alone.
void HomeCubit::setDefaultModelSelection() {
    try {
        const QList<OpenRouterModelModel>& models = state().models;
        if (models.isEmpty()) {
            logInfo(QStringLiteral("HomeCubit: No models available for default selection"));
            return;
        }
        // The pick is a copy and the list reference is not read again after the emit below, which
        // replaces the state the list belongs to.
        std::optional<OpenRouterModelModel> picked =
            findModelWithId(models, QString::fromLatin1(kDefaultModelId));
        if (!picked) {
            logWarning(QStringLiteral("HomeCubit: Default model %1 is not available, using the first model")
                           .arg(QLatin1String(kDefaultModelId)));
            picked = models.first();
        }
        HomeState next = state();
        next.selectedModel = picked;
        emit(std::move(next));
        // A model without an id can be selected but not remembered. The save is detached, so the
        // selection shows without waiting for storage, and the model's output decides whether it
        // is stored as the image or the text choice.
        if (picked->id) {
            detach(saveModelSelection(*picked->id, modelHasImageOutput(*picked)));
        }
    } catch (...) {
        logError(QStringLiteral("HomeCubit: Error setting default model selection: ") +
                 exceptionText(std::current_exception()));
        try {
            // Acts only if nothing is selected yet. When the exception came after the emit above,
            // the selection is already in place and must not be replaced by the first model.
            if (!state().models.isEmpty() && !state().selectedModel) {
                HomeState next = state();
                next.selectedModel = state().models.first();
                emit(std::move(next));
                logWarning(QStringLiteral("HomeCubit: Emergency fallback to first model: ") +
                           state().selectedModel->id.value_or(QString()));
            }
        } catch (...) {
            logError(QStringLiteral("HomeCubit: Emergency fallback failed: ") +
                     exceptionText(std::current_exception()));
        }
    }
}

// A model without an id is never returned, because the id searched for is always present and so
// differs from none.
std::optional<OpenRouterModelModel> HomeCubit::catalogueModel(const QString& modelId) const {
    return findModelWithId(state().models, modelId);
}

std::optional<OpenRouterModelModel> HomeCubit::firstImageModel() const {
    const std::optional<QList<OpenRouterModelModel>>& cached = state().cachedImageModels;
    // The cached list gives the first image model in the gateway's order. Without one, the scan
    // below gives the first in the catalogue's order, which can be a different model.
    if (cached && !cached->isEmpty()) {
        return cached->first();
    }
    const QList<OpenRouterModelModel>& models = state().models;
    const auto found = std::find_if(models.begin(), models.end(), modelHasImageOutput);
    return found == models.end() ? std::nullopt : std::make_optional(*found);
}

// Callers start this detached, so failures are logged here instead of being thrown to them. The id
// is taken by value because the caller's string may be gone by the time storage is reached.
QCoro::Task<> HomeCubit::saveModelSelection(QString modelId, bool isImageModel) {
    // Once the save below suspends, only this pointer and the locals are used, not the cubit. That
    // is why no QPointer check follows the await; code added after it that reads members would
    // need one.
    const std::shared_ptr<ModelSelectionStorageService> storage = m_services.modelSelection;
    logDebug(QStringLiteral("HomeCubit: Attempting to save model selection: %1 (image model: %2)")
                 .arg(modelId, isImageModel ? QStringLiteral("true") : QStringLiteral("false")));
    if (modelId.isEmpty()) {
        logWarning(QStringLiteral("HomeCubit: Attempted to save an empty model ID"));
        co_return;
    }
    // The lookup uses the catalogue as it is now and must stay ahead of the first await, while the
    // cubit is known to exist.
    if (!catalogueModel(modelId)) {
        logWarning(
            QStringLiteral("HomeCubit: Attempted to save model ID that does not exist in current models: ") +
            modelId);
        co_return;
    }
    try {
        // Image and text choices are stored separately, so saving one does not replace the other.
        if (isImageModel) {
            co_await storage->saveSelectedImageModel(modelId);
        } else {
            co_await storage->saveSelectedTextModel(modelId);
        }
        co_return;
    } catch (const std::invalid_argument& error) {
        logError(QStringLiteral("HomeCubit: Invalid model ID provided for saving: ") +
                 QString::fromUtf8(error.what()));
    } catch (const BoxError&) {
        logError(QStringLiteral("HomeCubit: Storage system error during model save"));
    } catch (...) {
        logError(QStringLiteral("HomeCubit: Unexpected error during model save operation"));
    }
    // Only a caught exception leads here, as the successful path has already returned.
    logWarning(
        QStringLiteral("HomeCubit: Model selection save failed, user can continue but preference will not "
                       "persist"));
}

// Rejects a model without an id or outside the catalogue before changing anything, then publishes
// the choice and saves it in the background.
void HomeCubit::selectModel(const OpenRouterModelModel& model) {
    try {
        const QString modelId = model.id.value_or(QString());
        logInfo(QStringLiteral("HomeCubit: User selecting model: %1 in mode %2")
                    .arg(modelId, chatModeName(state().chatMode)));
        if (modelId.isEmpty()) {
            logWarning(QStringLiteral("HomeCubit: Attempted to select model with null or empty ID"));
            return;
        }
        if (!catalogueModel(modelId)) {
            logWarning(QStringLiteral(
                           "HomeCubit: Attempted to select model that is not in available models list: ") +
                       modelId);
            return;
        }
        // The chat mode, not the model's output, decides where the choice goes. In imagine mode it
        // becomes the image model, in any other mode the text model, and the save below uses the
        // same flag so that state and storage agree.
        const bool imagine = state().chatMode == ChatMode::imagine;
        HomeState next = state();
        (imagine ? next.selectedImageModel : next.selectedTextModel) = model;
        next.selectedModel = model;
        emit(std::move(next));
        detach(saveModelSelection(modelId, imagine));
    } catch (...) {
        logError(QStringLiteral("HomeCubit: Error selecting model: ") +
                 exceptionText(std::current_exception()));
        logError(QStringLiteral("HomeCubit: Model selection failed, current selection unchanged"));
    }
}

// Uses the lists cached by the catalogue load when they hold something and otherwise derives the
// list from the catalogue. A cached but empty list is treated like a missing one.
QList<OpenRouterModelModel> HomeCubit::computeFilteredModels(ChatMode mode) const {
    const HomeState& current = state();
    if (mode == ChatMode::imagine) {
        if (current.cachedImageModels && !current.cachedImageModels->isEmpty()) {
            return *current.cachedImageModels;
        }
        QList<OpenRouterModelModel> imageModels;
        for (const OpenRouterModelModel& model : current.models) {
            // This fallback is narrower than the cached list: an image model must also have one of
            // three words in its name. "GPT Image" is lowered to "gpt image" and passes, while a
            // nameless image model is left out.
            const QString name = model.name.value_or(QString()).toLower();
            if (modelHasImageOutput(model) &&
                (name.contains(QLatin1String("google")) || name.contains(QLatin1String("gpt")) ||
                 name.contains(QLatin1String("xai")))) {
                imageModels.append(model);
            }
        }
        return imageModels;
    }
    if (current.cachedAskModels && !current.cachedAskModels->isEmpty()) {
        return *current.cachedAskModels;
    }
    QList<OpenRouterModelModel> textModels;
    // Unlike the image fallback, this one has no test on the name, so it gives the same models as
    // the cached ask list, but in the catalogue's order.
    for (const OpenRouterModelModel& model : current.models) {
        if (!modelHasImageOutput(model)) {
            textModels.append(model);
        }
    }
    return textModels;
}

// Tries the current image model, then the remembered one, then the first of the list. An exception
// gives none, which switchToChatMode treats as having no image model.
std::optional<OpenRouterModelModel> HomeCubit::getImageModelToSelect(
    const QList<OpenRouterModelModel>& imageModels) {
    try {
        const std::optional<OpenRouterModelModel>& current = state().selectedImageModel;
        // The current choice counts only while its id is still in the list; after a reload that
        // dropped the model, the search goes on.
        if (current && findModelWithId(imageModels, current->id)) {
            return current;
        }
        const std::optional<QString> savedId = m_services.modelSelection->getSavedModelId(true);
        // A remembered id that is no longer listed falls through to the first model, which then
        // replaces it in storage.
        if (savedId) {
            if (std::optional<OpenRouterModelModel> saved = findModelWithId(imageModels, savedId)) {
                return saved;
            }
        }
        if (imageModels.isEmpty()) {
            logError(QStringLiteral("HomeCubit: No image models available"));
            return std::nullopt;
        }
        const OpenRouterModelModel& first = imageModels.first();
        if (first.id && !first.id->isEmpty()) {
            detach(saveModelSelection(*first.id, true));
        }
        return first;
    } catch (...) {
        logError(QStringLiteral("HomeCubit: Error getting image model to select: ") +
                 exceptionText(std::current_exception()));
        return std::nullopt;
    }
}

// Follows the order of getImageModelToSelect with two differences: a current text model is
// returned without checking it against the list, and falling back to the first model saves
// nothing.
std::optional<OpenRouterModelModel> HomeCubit::getTextModelToSelect(
    const QList<OpenRouterModelModel>& textModels) const {
    try {
        if (state().selectedTextModel) {
            return state().selectedTextModel;
        }
        // The saved choice is validated against the whole catalogue and not against the text list
        // passed in.
        if (std::optional<OpenRouterModelModel> saved =
                m_services.modelSelection->getValidatedSavedModel(false, state().models)) {
            return saved;
        }
        // From the text list: the sorted catalogue starts with whatever model's name sorts first, image
        // models included.
        if (textModels.isEmpty()) {
            return std::nullopt;
        }
        return textModels.first();
    } catch (...) {
        logError(QStringLiteral("HomeCubit: Error getting text model to select: ") +
                 exceptionText(std::current_exception()));
        return std::nullopt;
    }
}

// The mode can change only while the chat has no messages. List and model are worked out before
// the state is copied, so an exception or a missing image model up to that point leaves the old
// mode and selection in place.
void HomeCubit::switchToChatMode(ChatMode mode) {
    if (!state().unifiedMessages.isEmpty()) {
        logWarning(QStringLiteral("HomeCubit: Cannot switch mode with existing messages"));
        return;
    }
    try {
        logInfo(QStringLiteral("HomeCubit: Switching to ") + chatModeName(mode) + QStringLiteral(" mode"));
        const QList<OpenRouterModelModel> modeModels = computeFilteredModels(mode);
        const bool imagine = mode == ChatMode::imagine;
        const std::optional<OpenRouterModelModel> picked =
            imagine ? getImageModelToSelect(modeModels) : getTextModelToSelect(modeModels);
        // Without an image model every imagine send would go to a text model.
        if (imagine && !picked) {
            showNoImageModelToast();
            return;
        }
        // Mode, list and model go out in a single emit, so listeners do not see the new mode
        // paired with the old mode's model. The list is cached even when it came from the fallback
        // filter.
        HomeState next = state();
        next.chatMode = mode;
        (imagine ? next.cachedImageModels : next.cachedAskModels) = modeModels;
        // Only a switch to ask mode can get here without a pick. It still goes through and leaves
        // the selected model as it was.
        if (picked) {
            next.selectedModel = picked;
            (imagine ? next.selectedImageModel : next.selectedTextModel) = picked;
        }
        emit(std::move(next));
        logInfo(QStringLiteral("HomeCubit: Switched to ") + chatModeName(mode) +
                QStringLiteral(" mode with model: ") +
                (picked ? picked->name.value_or(picked->id.value_or(QString())) : QStringLiteral("none")));
    } catch (...) {
        logError(QStringLiteral("HomeCubit: Error switching chat mode: ") +
                 exceptionText(std::current_exception()));
    }
}

// Supplies an image model without switching modes: only selectedImageModel is filled, while
// selectedModel and the chat mode stay as they are. An existing choice is returned unchecked, and
// with no image model the user sees a toast and the caller gets none.
std::optional<OpenRouterModelModel> HomeCubit::recipeImageModel() {
    if (state().selectedImageModel) {
        return state().selectedImageModel;
    }
    const std::optional<OpenRouterModelModel> imageModel = firstImageModel();
    if (!imageModel) {
        logWarning(QStringLiteral("HomeCubit: Could not find any image model to auto-select"));
        showNoImageModelToast();
        return std::nullopt;
    }
    logInfo(QStringLiteral("HomeCubit: Auto-selected image model: ") + imageModel->id.value_or(QString()));
    // A model without an id is still used for this session but cannot be remembered.
    if (imageModel->id) {
        detach(saveModelSelection(*imageModel->id, true));
    }
    HomeState next = state();
    next.selectedImageModel = imageModel;
    emit(std::move(next));
    return imageModel;
}

void HomeCubit::selectImageModel(const QString& modelId) {
    const std::optional<OpenRouterModelModel> model = catalogueModel(modelId);
    if (modelId.isEmpty() || !model) {
        logWarning(QStringLiteral("HomeCubit: Attempted to select an image model that is not listed: ") +
                   modelId);
        return;
    }
    HomeState next = state();
    next.selectedImageModel = model;
    // Outside imagine mode normal sends go to the text model, so selectedModel must not follow an
    // image choice made there.
    if (next.chatMode == ChatMode::imagine) {
        next.selectedModel = model;
    }
    emit(std::move(next));
    detach(saveModelSelection(modelId, true));
}

// Shared by switchToChatMode and recipeImageModel, so both report the missing model in the same
// words.
void HomeCubit::showNoImageModelToast() {
    GlobalMessageService::show(MessageType::warning,
                               QStringLiteral("No image model is available right now."));
}

void HomeCubit::toggleModalityFilter(OutputModality modality) {
    try {
        HomeState next = state();
        // Erasing returns the number of entries removed, so 0 means the filter was off and has to
        // be added. Toggling image on an empty set gives {image}, and toggling it again gives the
        // empty set.
        if (!next.selectedModalityFilters.erase(modality)) {
            next.selectedModalityFilters.insert(modality);
        }
        emit(std::move(next));
    } catch (...) {
        logDebug(QStringLiteral("Error toggling modality filter: ") +
                 exceptionText(std::current_exception()));
    }
}

// Filters and search text are only recorded in the state; HomeState::filteredModels applies
// neither of them.
void HomeCubit::clearModalityFilters() {
    try {
        HomeState next = state();
        next.selectedModalityFilters.clear();
        emit(std::move(next));
    } catch (...) {
        logDebug(QStringLiteral("Error clearing modality filters: ") +
                 exceptionText(std::current_exception()));
    }
}

void HomeCubit::updateSearchQuery(const QString& query) {
    try {
        HomeState next = state();
        next.searchQuery = query;
        emit(std::move(next));
    } catch (...) {
        logError(QStringLiteral("Failed to update search query: ") + exceptionText(std::current_exception()));
    }
}

// The flag lives only in the state and nothing is stored here, so a newly created HomeState shows
// the banner again.
void HomeCubit::dismissModelsBanner() {
    try {
        HomeState next = state();
        next.showModelsBanner = false;
        emit(std::move(next));
    } catch (...) {
        logDebug(QStringLiteral("Error dismissing models banner: ") +
                 exceptionText(std::current_exception()));
    }
}
