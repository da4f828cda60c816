#include "data/repositories/supabase_community_repository.h"

#include "data/services/supabase_service.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/backend_exception.h"
#include "platform/backend/backend_query.h"

#include <QJsonObject>

namespace {

constexpr char kCommunityPostsTable[] = "community_posts";
constexpr char kCommunityLikesTable[] = "community_likes";

template <typename T>
T valueOrThrow(BackendResult<T> result) {
    if (!result.isOk()) {
        throw BackendException(result.error());
    }
    return result.value();
}

QCoro::Task<int> exactCommunityCount(BackendQuery query) {
    BackendResult<qint64> counted = co_await query.count();
    co_return int(valueOrThrow(std::move(counted)));
}

}  // namespace

SupabaseCommunityRepository::SupabaseCommunityRepository(BackendClient* client) : m_client(client) {}

BackendClient& SupabaseCommunityRepository::backend() const {
    return m_client ? *m_client : SupabaseService::client();
}

QCoro::Task<QList<CommunityPost>> SupabaseCommunityRepository::getCommunityPosts(QString userId) {
    BackendQuery query = backend().from(QString::fromLatin1(kCommunityPostsTable));
    query.select(QStringLiteral("id,image,created_at"))
        .eq(QStringLiteral("user_id"), userId)
        .eq(QStringLiteral("published"), true)
        .notNull(QStringLiteral("image"))
        .orderDescendingNullsLast(QStringLiteral("created_at"))
        .limit(kMixablesLimit);
    BackendResult<QJsonArray> read = co_await query.execute();
    const QJsonArray rows = valueOrThrow(std::move(read));
    QList<CommunityPost> posts;
    posts.reserve(rows.size());
    for (const QJsonValue& row : rows) {
        CommunityPost post;
        const QJsonValue image = row.toObject().value(QStringLiteral("image"));
        if (image.isString()) {
            post.image = image.toString();
        }
        posts.append(std::move(post));
    }
    co_return posts;
}

QCoro::Task<int> SupabaseCommunityRepository::getUserPostsCount(QString userId) {
    BackendQuery query = backend().from(QString::fromLatin1(kCommunityPostsTable));
    query.select(QStringLiteral("id"))
        .eq(QStringLiteral("user_id"), userId)
        .eq(QStringLiteral("published"), true);
    QCoro::Task<int> counting = exactCommunityCount(std::move(query));
    co_return co_await counting;
}

QCoro::Task<int> SupabaseCommunityRepository::getUserRecipesCount(QString userId) {
    BackendQuery query = backend().from(QString::fromLatin1(kCommunityPostsTable));
    query.select(QStringLiteral("id"))
        .eq(QStringLiteral("user_id"), userId)
        .eq(QStringLiteral("published"), true)
        .eq(QStringLiteral("mode"), QStringLiteral("mix"));
    QCoro::Task<int> counting = exactCommunityCount(std::move(query));
    co_return co_await counting;
}

QCoro::Task<int> SupabaseCommunityRepository::getLikedPostsCount(QString userId) {
    BackendQuery query = backend().from(QString::fromLatin1(kCommunityLikesTable));
    query.select(QStringLiteral("id")).eq(QStringLiteral("user_id"), userId);
    QCoro::Task<int> counting = exactCommunityCount(std::move(query));
    co_return co_await counting;
}

QCoro::Task<int> SupabaseCommunityRepository::getTaggedPostsCount() {
    co_return 0;
}

QCoro::Task<int> SupabaseCommunityRepository::getPostsFromRecipesCount() {
    co_return 0;
}

QCoro::Task<int> SupabaseCommunityRepository::getBookmarkedRecipesCount() {
    co_return 0;
}
