#pragma once

#include "data/repositories/supabase_community_repository.h"
#include "platform/backend/backend_client.h"
#include "support/local_backend/backend_sign_in.h"
#include "support/local_backend/local_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

/// One post as the community world stores it, straight into the database.
struct PostSeed {
    QString userId;
    QString highlight;
    /// Minutes before the world's base time; the feed lists the smallest first.
    int ageMinutes = 0;
    QString privacyLevel = QStringLiteral("world");
    bool published = true;
    QString userPrompt{};
    QString mode{};
    QStringList topics{};
    QStringList hashtags{};
    QString image{};
    /// The recipe slots in their stored form, none when empty.
    QJsonArray ingredients{};
    QString modelName{};
};

/// The local backend with Ada and Ben signed in on their own clients (and a client signed out), their
/// profiles stored, and a community repository over each client.
class CommunityWorld {
public:
    /// Ada's avatar: an address on this machine whose port is closed, so a page showing her picture is
    /// refused at once and shows her initial, without asking a name server.
    static inline const QString kAdaAvatarUrl = QStringLiteral("http://127.0.0.1:9/ada.png");

    CommunityWorld() {
        for (auto [client, userId] : {std::pair{&ada, adaId}, std::pair{&ben, benId}}) {
            const BackendResult<BackendSession> session = signInWithCode(backend, *client, userId);
            EXPECT_TRUE(session.isOk()) << session.error().toString().toStdString();
        }
        backend.executeSql(QStringLiteral("insert into public.profiles (id, full_name, avatar_url) values "
                                          "('%1', 'Ada Lovelace', '%3'), "
                                          "('%2', 'Ben Carter', null) on conflict (id) do update set "
                                          "full_name = excluded.full_name, avatar_url = excluded.avatar_url")
                               .arg(adaId, benId, kAdaAvatarUrl));
    }

    BackendConfig config() const { return {backend.baseUrl(), backend.anonKey()}; }

    /// Stores the post and answers its id.
    QString seedPost(const PostSeed& seed) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        backend.executeSql(
            QStringLiteral(
                "insert into public.community_posts (id, user_id, highlight, \"privacyLevel\", "
                "published, \"userPrompt\", mode, topics, hashtags, image, created_at, ingredients, "
                "\"modelName\") values ('%1', '%2', %3, %4, %5, %6, %7, %8, %9, %10, %11, %12, %13)")
                .arg(id, seed.userId, sqlText(seed.highlight), sqlText(seed.privacyLevel),
                     seed.published ? QStringLiteral("true") : QStringLiteral("false"),
                     sqlTextOrNull(seed.userPrompt), sqlTextOrNull(seed.mode), sqlTexts(seed.topics),
                     sqlTexts(seed.hashtags))
                .arg(sqlTextOrNull(seed.image), minutesBeforeBase(seed.ageMinutes),
                     seed.ingredients.isEmpty()
                         ? QStringLiteral("null")
                         : sqlText(QString::fromUtf8(
                               QJsonDocument(seed.ingredients).toJson(QJsonDocument::Compact))) +
                               QStringLiteral("::jsonb"),
                     sqlTextOrNull(seed.modelName)));
        return id;
    }

    /// Stores `userId`'s like of the post.
    void seedLike(const QString& postId, const QString& userId) {
        backend.executeSql(
            QStringLiteral("insert into public.community_likes (post_id, user_id) values ('%1', '%2')")
                .arg(postId, userId));
    }

    /// Stores a comment and answers its id.
    QString seedComment(const QString& postId, const QString& userId, const QString& content,
                        int ageMinutes = 0) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        backend.executeSql(
            QStringLiteral("insert into public.community_comments (id, post_id, user_id, content, "
                           "created_at) values ('%1', '%2', '%3', %4, %5)")
                .arg(id, postId, userId, sqlText(content), minutesBeforeBase(ageMinutes)));
        return id;
    }

    static QString sqlText(const QString& text) {
        return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
    }
    static QString sqlTextOrNull(const QString& text) {
        return text.isEmpty() ? QStringLiteral("null") : sqlText(text);
    }
    static QString sqlTexts(const QStringList& texts) {
        QStringList items;
        for (const QString& text : texts) {
            items.append(sqlText(text));
        }
        return QStringLiteral("array[%1]::text[]").arg(items.join(u','));
    }
    static QString minutesBeforeBase(int minutes) {
        return QStringLiteral("'2026-03-01T12:00:00Z'::timestamptz - make_interval(mins => %1)").arg(minutes);
    }

    /// The number of rows `sql` (a `select count(*) …`) counts, as the superuser sees them.
    qint64 countRows(const QString& sql, const QStringList& parameters = {}) {
        return backend.selectRows(sql, parameters).first().toObject().value(u"count").toInteger();
    }

    /// The REST requests to `table` received so far.
    QList<RecordedRequest> requestsTo(const QString& table) const {
        QList<RecordedRequest> found;
        for (const RecordedRequest& request : backend.requests()) {
            if (request.path == QStringLiteral("/rest/v1/") + table) {
                found.append(request);
            }
        }
        return found;
    }

    LocalBackend backend;
    const QString adaId = QString::fromLatin1(LocalBackend::kAdaId);
    const QString benId = QString::fromLatin1(LocalBackend::kBenId);
    BackendClient ada{config()};
    BackendClient ben{config()};
    BackendClient signedOut{config()};
    std::shared_ptr<SupabaseCommunityRepository> adaRepository =
        std::make_shared<SupabaseCommunityRepository>(&ada);
    std::shared_ptr<SupabaseCommunityRepository> benRepository =
        std::make_shared<SupabaseCommunityRepository>(&ben);
    std::shared_ptr<SupabaseCommunityRepository> signedOutRepository =
        std::make_shared<SupabaseCommunityRepository>(&signedOut);
};
