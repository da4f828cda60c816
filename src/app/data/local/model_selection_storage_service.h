#pragma once

#include "core/di/service_locator.h"
#include "data/models/open_router_model_model.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

/// The remembered model choices: one gateway model id for the text modes and one for imagine mode, each
/// under its own key of the common box. Holds no state; reaches the box through the container on every
/// call. `isImageModel` names the entry: false for the text model, true for the image model.
class ModelSelectionStorageService {
public:
    explicit ModelSelectionStorageService(ServiceLocator& locator = serviceLocator());

    /// The saved id; none when nothing is saved or the entry cannot be read. A value that is no text, or
    /// an empty text, is set aside in the box and gives none. Never throws.
    std::optional<QString> getSavedModelId(bool isImageModel) const;
    /// The model of `models` whose id is the saved id; none without a saved id. A saved id that no model
    /// of `models` has is removed from the box. Never throws.
    std::optional<OpenRouterModelModel> getValidatedSavedModel(
        bool isImageModel, const QList<OpenRouterModelModel>& models) const;
    /// Throws std::invalid_argument for an empty id and the store's error when the write fails, both
    /// logged first.
    QCoro::Task<> saveSelectedTextModel(QString modelId);
    QCoro::Task<> saveSelectedImageModel(QString modelId);
    /// Removes the entry. Throws the store's error, logged first.
    QCoro::Task<> clearSelectedModel(bool isImageModel);

private:
    void save(bool isImageModel, const QString& modelId);
    void remove(bool isImageModel) const;

    ServiceLocator& m_locator;
};
