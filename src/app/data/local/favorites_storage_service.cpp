#include "data/local/favorites_storage_service.h"

#include "core/constants/storage_constants.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <functional>
#include <random>
#include <stdexcept>

namespace {

const QString kFavoritesOwner = QStringLiteral("FavoritesStorageService");
const QString kFavoritesLogPrefix = QStringLiteral("FavoritesStorageService: ");

QString encodeFavoriteIds(const QStringList& ids) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
}

// Nothing for the empty text, which a fresh installation is told apart by.
std::optional<QStringList> decodeFavoriteIds(const BoxValue& value) {
    const QString& text = value.toText();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        throw std::invalid_argument("the stored favorites are no JSON array");
    }
    QStringList ids;
    for (const QJsonValue& id : document.array()) {
        if (!id.isString()) {
            throw std::invalid_argument("the stored favorites hold something other than model ids");
        }
        ids.append(id.toString());
    }
    return ids;
}

QStringList shuffled(QStringList ids) {
    static std::mt19937 generator{std::random_device{}()};
    std::shuffle(ids.begin(), ids.end(), generator);
    return ids;
}

}  // namespace

FavoritesStorageService::FavoritesStorageService(ServiceLocator& locator) : m_locator(locator) {}

StoredValue<QStringList> FavoritesStorageService::readFavorites() const {
    StoredValue<QStringList> stored =
        StoredValue<QStringList>::read(m_locator, StorageConstants::favoritesKey(), decodeFavoriteIds);
    switch (stored.state) {
        case StoredValue<QStringList>::State::present:
            break;
        case StoredValue<QStringList>::State::absent:
            stored.value = m_defaultFavorites;
            try {
                m_locator.get<Box>()->put(StorageConstants::favoritesKey(),
                                          BoxValue::fromText(encodeFavoriteIds(m_defaultFavorites)));
            } catch (...) {
                logError(kFavoritesLogPrefix + QStringLiteral("Error storing the default favorites: ") +
                         exceptionText(std::current_exception()));
            }
            break;
        case StoredValue<QStringList>::State::unreadable:
        case StoredValue<QStringList>::State::failed:
            logError(kFavoritesLogPrefix + QStringLiteral("Error retrieving favorites: ") +
                     stored.errorText());
            break;
    }
    return stored;
}

QStringList FavoritesStorageService::getFavoritesModel() const {
    return readFavorites().value;
}

bool FavoritesStorageService::isFavorite(const QString& modelId) const {
    return getFavoritesModel().contains(modelId);
}

void FavoritesStorageService::store(const StoredValue<QStringList>& previous, const QStringList& favorites) {
    const std::shared_ptr<Box> box = m_locator.get<Box>();
    previous.prepareWrite(*box, StorageConstants::favoritesKey(), kFavoritesOwner);
    box->put(StorageConstants::favoritesKey(), BoxValue::fromText(encodeFavoriteIds(favorites)));
}

QCoro::Task<> FavoritesStorageService::saveFavorite(QString modelId) {
    try {
        const StoredValue<QStringList> stored = readFavorites();
        if (stored.value.contains(modelId)) {
            logInfo(kFavoritesLogPrefix + QStringLiteral("Favorite %1 already exists").arg(modelId));
            co_return;
        }
        store(stored, stored.value + QStringList{modelId});
        logInfo(kFavoritesLogPrefix + QStringLiteral("Saved favorite ") + modelId);
    } catch (...) {
        logError(kFavoritesLogPrefix + QStringLiteral("Error saving favorite: ") +
                 exceptionText(std::current_exception()));
        throw;
    }
    co_return;
}

QCoro::Task<> FavoritesStorageService::removeFavorite(QString modelId) {
    try {
        const StoredValue<QStringList> stored = readFavorites();
        QStringList remaining = stored.value;
        remaining.removeAll(modelId);
        store(stored, remaining);
        logInfo(kFavoritesLogPrefix + QStringLiteral("Removed favorite ") + modelId);
    } catch (...) {
        logError(kFavoritesLogPrefix + QStringLiteral("Error removing favorite: ") +
                 exceptionText(std::current_exception()));
        throw;
    }
    co_return;
}

QStringList FavoritesStorageService::getRandomBattleModels(const QSet<QString>& available) const {
    const auto isAvailable = [&available](const QString& id) { return available.contains(id); };
    try {
        // The list may hold one id twice; a battle needs two different models.
        QStringList pool = getFavoritesModel();
        pool.removeDuplicates();
        if (pool.size() < 2) {
            logError(kFavoritesLogPrefix +
                     QStringLiteral("Not enough favorites for battle mode (need at least 2)"));
            pool = m_defaultFavorites;
        }
        pool.removeIf(std::not_fn(isAvailable));
        const QStringList pair = shuffled(pool).mid(0, 2);
        logInfo(kFavoritesLogPrefix + QStringLiteral("Selected random battle models: ") +
                pair.join(QStringLiteral(", ")));
        return pair;
    } catch (...) {
        logError(kFavoritesLogPrefix + QStringLiteral("Error getting random battle models: ") +
                 exceptionText(std::current_exception()));
        QStringList defaults = m_defaultFavorites;
        defaults.removeIf(std::not_fn(isAvailable));
        return defaults.mid(0, 2);
    }
}
