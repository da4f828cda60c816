/*
 * Keeps an ordered list of model ids for each account, as JSON text in the Box. Reads go through
 * readFavorites(), which first moves an old shared list to the account, then decodes the account's
 * entry, and stores the built-in list when there is none; a read can therefore write. The writers
 * ask for the account once, read its list, alter a copy and give both to store(), so that the read
 * and the write concern the same account. Reads log their failures and still return, while the
 * writers log and rethrow.
 */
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

// The ids a and b become ["a","b"]. An empty list becomes [], which is not the empty text, so a
// user who removed every favourite does not get the built-in list back.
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
    // A single element that is no string rejects the whole list; skipping it would let the next
    // write drop it for good.
    for (const QJsonValue& id : document.array()) {
        if (!id.isString()) {
            throw std::invalid_argument("the stored favorites hold something other than model ids");
        }
        ids.append(id.toString());
    }
    return ids;
}

// The generator is seeded once and shared by all calls without a lock, so calls have to stay on
// one thread.
QStringList shuffled(QStringList ids) {
    static std::mt19937 generator{std::random_device{}()};
    std::shuffle(ids.begin(), ids.end(), generator);
    return ids;
}

}  // namespace

FavoritesStorageService::FavoritesStorageService(ServiceLocator& locator, CurrentAccount currentAccount)
    : m_locator(locator), m_currentAccount(std::move(currentAccount)) {}

QString FavoritesStorageService::entryKey(const QString& account) {
    return StorageConstants::favoritesKey() + u'/' + account;
}

// A missing callback counts as nobody signed in, just like an empty id.
QString FavoritesStorageService::requireAccount() const {
    const QString account = m_currentAccount ? m_currentAccount() : QString();
    if (account.isEmpty()) {
        throw std::runtime_error("No account is signed in to keep the favorites for");
    }
    return account;
}

// The shared list moves under `key` as it is stored, written there before it goes from its old place.
void FavoritesStorageService::takeOverSharedList(Box& box, const QString& key) const {
    const QString& sharedKey = StorageConstants::favoritesKey();
    // An account's own entry wins over the shared list, which then stays where it is. Once the
    // list has moved, later reads end here.
    if (box.containsKey(key) || !box.containsKey(sharedKey)) {
        return;
    }
    try {
        box.put(key, box.get(sharedKey));
        box.remove(sharedKey);
    } catch (const BoxError& error) {
        // Only a value that cannot be read is dealt with here: it is set aside, the account still
        // has no entry, and so it starts with the built-in list. Other errors go up to
        // readFavorites(), which logs them.
        if (error.kind() != BoxError::Kind::unreadableValue) {
            throw;
        }
        box.setAside(sharedKey);
        logError(kFavoritesLogPrefix +
                 QStringLiteral("The shared favorites could not be read and were set aside"));
        return;
    }
    logInfo(kFavoritesLogPrefix + QStringLiteral("The shared favorites now belong to the signed-in account"));
}

StoredValue<QStringList> FavoritesStorageService::readFavorites(const QString& account) const {
    // Returns before the Box is touched, so nothing is stored under a key that names no account.
    if (account.isEmpty()) {
        StoredValue<QStringList> defaults;
        defaults.value = m_defaultFavorites;
        return defaults;
    }
    const QString key = entryKey(account);
    // A failed takeover is logged but does not end the read; the account's own entry is still
    // tried below.
    try {
        takeOverSharedList(*m_locator.get<Box>(), key);
    } catch (...) {
        logError(kFavoritesLogPrefix + QStringLiteral("Error taking over the shared favorites: ") +
                 exceptionText(std::current_exception()));
    }
    StoredValue<QStringList> stored = StoredValue<QStringList>::read(m_locator, key, decodeFavoriteIds);
    switch (stored.state) {
        case StoredValue<QStringList>::State::present:
            break;
        case StoredValue<QStringList>::State::absent:
            // The built-in list is stored right away, so the account has an entry from its first
            // read. If storing fails, the caller still gets the list and the next read tries
            // again.
            stored.value = m_defaultFavorites;
            try {
                m_locator.get<Box>()->put(key, BoxValue::fromText(encodeFavoriteIds(m_defaultFavorites)));
            } catch (...) {
                logError(kFavoritesLogPrefix + QStringLiteral("Error storing the default favorites: ") +
                         exceptionText(std::current_exception()));
            }
            break;
        // The built-in list is not stored here, because an entry may well exist and would be
        // overwritten by it.
        case StoredValue<QStringList>::State::unreadable:
        case StoredValue<QStringList>::State::failed:
            logError(kFavoritesLogPrefix + QStringLiteral("Error retrieving favorites: ") +
                     stored.errorText());
            break;
    }
    return stored;
}

QStringList FavoritesStorageService::getFavoritesModel() const {
    return readFavorites(m_currentAccount ? m_currentAccount() : QString()).value;
}

bool FavoritesStorageService::isFavorite(const QString& modelId) const {
    return getFavoritesModel().contains(modelId);
}

// `previous` must be the result of reading this same account: prepareWrite() works from it and has
// to come before put().
void FavoritesStorageService::store(const QString& account, const StoredValue<QStringList>& previous,
                                    const QStringList& favorites) {
    const std::shared_ptr<Box> box = m_locator.get<Box>();
    previous.prepareWrite(*box, entryKey(account), kFavoritesOwner);
    box->put(entryKey(account), BoxValue::fromText(encodeFavoriteIds(favorites)));
}

QCoro::Task<> FavoritesStorageService::saveFavorite(QString modelId) {
    try {
        const QString account = requireAccount();
        const StoredValue<QStringList> stored = readFavorites(account);
        // An id already in the list keeps its place, and nothing is written.
        if (stored.value.contains(modelId)) {
            logInfo(kFavoritesLogPrefix + QStringLiteral("Favorite %1 already exists").arg(modelId));
            co_return;
        }
        store(account, stored, stored.value + QStringList{modelId});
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
        const QString account = requireAccount();
        const StoredValue<QStringList> stored = readFavorites(account);
        QStringList remaining = stored.value;
        // Takes out repeated entries too. Removing the last favourite stores an empty list, and an
        // id that is not there leaves the list as it was.
        remaining.removeAll(modelId);
        store(account, stored, remaining);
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
        // The count is taken before unavailable models are filtered out. With favourites a, b and
        // c of which only a is available, the pool passes with three, shrinks to [a], and one id
        // is returned without turning to the built-in list.
        if (pool.size() < 2) {
            logError(kFavoritesLogPrefix +
                     QStringLiteral("Not enough favorites for battle mode (need at least 2)"));
            pool = m_defaultFavorites;
        }
        pool.removeIf(std::not_fn(isAvailable));
        // mid() returns what there is when the pool holds fewer than two, so callers must check
        // the size.
        const QStringList pair = shuffled(pool).mid(0, 2);
        logInfo(kFavoritesLogPrefix + QStringLiteral("Selected random battle models: ") +
                pair.join(QStringLiteral(", ")));
        return pair;
    } catch (...) {
        logError(kFavoritesLogPrefix + QStringLiteral("Error getting random battle models: ") +
                 exceptionText(std::current_exception()));
        // The fallback does not shuffle: it takes the first two available ids in the order of the
        // built-in list.
        QStringList defaults = m_defaultFavorites;
        defaults.removeIf(std::not_fn(isAvailable));
        return defaults.mid(0, 2);
    }
}
