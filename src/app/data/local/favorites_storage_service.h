#pragma once

#include "data/local/stored_value.h"

#include "core/di/service_locator.h"

#include <QCoroTask>
#include <QSet>
#include <QStringList>

#include <functional>

/// The signed-in account's favourite gateway models, as an ordered list of model ids in the common box,
/// one entry per account. An account without a list of its own starts with a built-in list; the one list
/// kept for the whole computer before lists were kept per account goes, as it stands, to the first account
/// that reads its favourites. While nobody is signed in reads give the built-in list and writes throw
/// std::runtime_error. Reads never fail; writes log their failures and throw them.
class FavoritesStorageService {
public:
    /// The id of the signed-in account; empty while nobody is signed in.
    using CurrentAccount = std::function<QString()>;

    FavoritesStorageService(ServiceLocator& locator, CurrentAccount currentAccount);

    /// The box key of the favourites of `account`.
    static QString entryKey(const QString& account);

    /// The stored ids in the user's order; the built-in list (stored now) when nothing is stored yet; none
    /// when the stored value cannot be read.
    QStringList getFavoritesModel() const;
    bool isFavorite(const QString& modelId) const;
    /// Adds `modelId` at the end unless it is there already.
    QCoro::Task<> saveFavorite(QString modelId);
    /// Removes every entry equal to `modelId`.
    QCoro::Task<> removeFavorite(QString modelId);
    /// Two different ids drawn at random from the favourites that `available` holds (the models a battle
    /// can ask); from the built-in list when fewer than two different favourites are stored. Fewer than
    /// two when `available` holds fewer of them.
    QStringList getRandomBattleModels(const QSet<QString>& available) const;

    const QStringList& defaultFavorites() const { return m_defaultFavorites; }

private:
    /// Reads the favourites of `account`; the built-in list, stored nowhere, for no account.
    StoredValue<QStringList> readFavorites(const QString& account) const;
    void takeOverSharedList(Box& box, const QString& key) const;
    void store(const QString& account, const StoredValue<QStringList>& previous,
               const QStringList& favorites);
    /// The signed-in account; throws std::runtime_error while nobody is signed in.
    QString requireAccount() const;

    ServiceLocator& m_locator;
    CurrentAccount m_currentAccount;
    const QStringList m_defaultFavorites = {
        QStringLiteral("openai/gpt-5-chat"),
        QStringLiteral("google/gemini-2.5-flash-image-preview"),
        QStringLiteral("anthropic/claude-sonnet-4"),
        QStringLiteral("google/gemini-2.5-flash"),
        QStringLiteral("google/gemini-2.5-pro"),
        QStringLiteral("google/gemini-2.0-flash-001"),
        QStringLiteral("openrouter/sonoma-sky-alpha"),
        QStringLiteral("anthropic/claude-3.7-sonnet"),
        QStringLiteral("openai/gpt-4.1"),
        QStringLiteral("x-ai/grok-4"),
        QStringLiteral("openai/gpt-4.1-mini"),
        QStringLiteral("anthropic/claude-3.5-haiku"),
        QStringLiteral("anthropic/claude-opus-4"),
        QStringLiteral("mistralai/mistral-nemo"),
        QStringLiteral("nousresearch/hermes-4-70b"),
        QStringLiteral("x-ai/grok-code-fast-1"),
        QStringLiteral("deepseek/deepseek-chat-v3.1:free"),
        QStringLiteral("openai/gpt-oss-120b"),
    };
};
