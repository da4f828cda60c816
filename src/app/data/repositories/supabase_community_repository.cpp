/*
 * Reads and writes community posts, comments, likes, reports, blocks and hidden posts as table
 * rows, and reshapes the returned JSON into the app's records. Each request is built as a
 * `BackendQuery` on `backend()`, awaited, and unwrapped by `valueOrThrow`, which turns a failed
 * result into an exception. Rows then pass through helpers that rename keys, flatten the author
 * and add counts before `fromJson` reads them. Feed-like lists share `readPostList`, which can add
 * the user's likes through a second request. Writes take the user id from the current session, and
 * blocking or hiding emits its signal only after the row is stored.
 */
#include "data/repositories/supabase_community_repository.h"

#include "core/exceptions/general_exception.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/json/json_fields.h"
#include "data/services/supabase_service.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/backend_exception.h"
#include "platform/backend/backend_query.h"
#include "platform/time/clock.h"

#include <QJsonDocument>

namespace {

constexpr char kPostsTable[] = "community_posts";
constexpr char kLikesTable[] = "community_likes";
constexpr char kCommentsTable[] = "community_comments";
constexpr char kCommentLikesTable[] = "community_comment_likes";
constexpr char kReportsTable[] = "community_reports";
constexpr char kBlocksTable[] = "community_blocks";
constexpr char kHiddenPostsTable[] = "community_hidden_posts";

// The names before the colons are the keys the rows come back with, so they must match what the
// helpers read: `user` in `putAuthor`, `comments_aggregate` in `readPostList`. The part after `!`
// names the foreign key to join comments by. Only counts are embedded here, not the comments
// themselves.
constexpr char kFeedSelect[] =
    "*, user:profiles(id, full_name, avatar_url), community_likes(count), "
    "comments_aggregate:community_comments!community_comments_post_id_fkey(count)";
// Embeds the full comment rows, each with its author and like count, for the single post view.
// There is no comment aggregate, since `getCommunityPost` counts the embedded rows instead.
constexpr char kPostSelect[] =
    "*, user:profiles(id, full_name, avatar_url), "
    "community_comments(*, user:profiles(id, full_name, avatar_url), community_comment_likes(count)), "
    "community_likes(count)";
// Used after inserts and updates. It embeds the author but no counts, so callers supply those
// themselves or leave them unset.
constexpr char kReturnSelect[] = "*, user:profiles(id, full_name, avatar_url)";

const QString kNotAuthenticated = QStringLiteral("User not authenticated");

QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

// Bridges the backend's result type to exceptions: the error is thrown as a `BackendException`,
// otherwise the value is returned by value. Write methods with nothing to return still call it,
// because a failed request would otherwise pass unnoticed.
template <typename T>
T valueOrThrow(BackendResult<T> result) {
    if (!result.isOk()) {
        throw BackendException(result.error());
    }
    return result.value();
}

// Takes the query by value so that it lives in the coroutine's own frame while the count is
// awaited. The 64-bit count is narrowed to `int` for the callers.
QCoro::Task<int> exactCount(BackendQuery query) {
    BackendResult<qint64> counted = co_await query.count();
    co_return int(valueOrThrow(std::move(counted)));
}

QString jsonText(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The `count` of the first element of an embedded count such as `community_likes(count)`, else 0.
qint64 embeddedCount(const QJsonObject& row, QStringView key) {
    // An embedded count arrives as an array holding one object, so `[{"count": 7}]` gives 7. A
    // missing key or a value that is no array becomes an empty array and gives 0.
    const QJsonArray counted = row.value(key).toArray();
    return counted.isEmpty() ? 0 : counted.first().toObject().value(u"count").toInteger();
}

// The author in the records' form: the embedded profile, else the bare `user_id`, else none.
void putAuthor(QJsonObject& row) {
    // The profile is copied out before `user` is overwritten below, because the source and the
    // result share that key.
    const QJsonValue profile = row.value(u"user");
    if (profile.isObject()) {
        const QJsonObject fields = profile.toObject();
        row.insert(u"user", QJsonObject{{QStringLiteral("_id"), fields.value(u"id")},
                                        {QStringLiteral("displayName"), fields.value(u"full_name")},
                                        {QStringLiteral("avatarUrl"), fields.value(u"avatar_url")}});
    } else if (const QJsonValue userId = row.value(u"user_id"); !userId.isNull() && !userId.isUndefined()) {
        // Keeps the author's id when no profile was embedded, so `isOwnPost` still has an id to
        // compare even though name and picture are null.
        row.insert(u"user", QJsonObject{{QStringLiteral("_id"), userId},
                                        {QStringLiteral("displayName"), QJsonValue::Null},
                                        {QStringLiteral("avatarUrl"), QJsonValue::Null}});
    } else {
        row.remove(u"user");
    }
}

// A post row in the records' JSON form, counts aside: its id, author, and topics and hashtags as texts.
QJsonObject postJson(QJsonObject row) {
    // `row` is a by-value copy, so the caller's object keeps its raw form and its embedded counts
    // can still be read afterwards. The original `id` stays next to the new `_id`.
    row.insert(u"_id", row.value(u"id"));
    putAuthor(row);
    for (const QStringView key : {QStringView(u"topics"), QStringView(u"hashtags")}) {
        // A null or absent list is left as it is rather than turned into an empty one.
        if (!row.value(key).isArray()) {
            continue;
        }
        QJsonArray texts;
        for (const QJsonValue& element : row.value(key).toArray()) {
            // Elements that are not strings are converted through `QVariant`, so a topic stored as
            // the number 7 is read as "7".
            texts.append(element.isString() ? element.toString() : element.toVariant().toString());
        }
        row.insert(key, texts);
    }
    return row;
}

// The counts and the like flag are passed separately because they do not come from the post's own
// columns. Callers that did not query them pass `std::nullopt` instead of inventing a zero.
CommunityPost readPost(const QJsonObject& json, std::optional<qint64> likes, std::optional<qint64> comments,
                       std::optional<bool> liked) {
    return CommunityPost::fromJson(json).copyWith(
        {.isLiked = liked, .likesCount = likes, .commentsCount = comments});
}

// Keeps the order of the rows and any duplicates. A value that is missing or not a string gives an
// empty entry, so the list is always as long as `rows`.
QStringList idsOf(const QJsonArray& rows, QStringView key = u"id") {
    QStringList ids;
    for (const QJsonValue& row : rows) {
        ids.append(row.toObject().value(key).toString());
    }
    return ids;
}

}  // namespace

SupabaseCommunityRepository::SupabaseCommunityRepository(BackendClient* client)
    : SupabaseCommunityRepository(client, Clock::system()) {}

// Neither the client nor the clock is owned: both are kept by pointer or reference and must
// outlive the repository.
SupabaseCommunityRepository::SupabaseCommunityRepository(BackendClient* client, Clock& clock)
    : m_client(client), m_clock(clock) {}

BackendClient& SupabaseCommunityRepository::backend() const {
    return m_client ? *m_client : SupabaseService::client();
}

// Copies the id out of the session, so a coroutine can go on using it after a `co_await` even if
// the session has changed meanwhile.
std::optional<QString> SupabaseCommunityRepository::signedInUserId() const {
    const std::optional<BackendSession>& session = backend().currentSession();
    return session ? std::optional(session->user.id) : std::nullopt;
}

// The strict counterpart of `signedInUserId`: reads treat a missing user as "nothing liked",
// writes stop here. When called inside a coroutine, the exception reaches the caller where the
// task is awaited.
QString SupabaseCommunityRepository::requireUserId() const {
    const std::optional<QString> userId = signedInUserId();
    if (!userId) {
        throw GeneralException(kNotAuthenticated);
    }
    return *userId;
}

// A post without an author is nobody's own, and the sign-in is tested first so that two missing
// ids never count as a match.
bool SupabaseCommunityRepository::isOwnPost(const CommunityPost& post) const {
    const std::optional<QString> userId = signedInUserId();
    return userId && post.user && post.user->id == userId;
}

std::optional<BackendUser> SupabaseCommunityRepository::currentUser() const {
    const std::optional<BackendSession>& session = backend().currentSession();
    return session ? std::optional(session->user) : std::nullopt;
}

// Reads -------------------------------------------------------------------------------------------------

QCoro::Task<QSet<QString>> SupabaseCommunityRepository::likedIds(QString table, QString column,
                                                                 QStringList ids) {
    const std::optional<QString> userId = signedInUserId();
    // Signed out, or with no ids to ask about, the answer is known to be empty and no request is
    // sent.
    if (!userId || ids.isEmpty()) {
        co_return QSet<QString>();
    }
    BackendQuery query = backend().from(table);
    // Asks only about the given ids, so the answer is no larger than the caller's list needs.
    // `column` is both the filter and the only field returned, which is why it is also the key
    // handed to `idsOf` below.
    query.select(column).eq(QStringLiteral("user_id"), *userId).in(column, ids);
    BackendResult<QJsonArray> read = co_await query.execute();
    const QStringList liked = idsOf(valueOrThrow(std::move(read)), column);
    co_return QSet<QString>(liked.cbegin(), liked.cend());
}

// Runs a prepared feed query and converts its rows in the order received. The query must select
// `kFeedSelect`, or the counts read below fall back to 0.
QCoro::Task<QList<CommunityPost>> SupabaseCommunityRepository::readPostList(BackendQuery query,
                                                                            bool withLikedSet) {
    BackendResult<QJsonArray> read = co_await query.execute();
    const QJsonArray rows = valueOrThrow(std::move(read));
    QSet<QString> liked;
    // One request covers the likes of the whole list instead of one per post. Without it the set
    // stays empty and every post is marked as not liked.
    if (withLikedSet) {
        QCoro::Task<QSet<QString>> likes =
            likedIds(text(kLikesTable), QStringLiteral("post_id"), idsOf(rows));
        liked = co_await likes;
    }
    QList<CommunityPost> posts;
    posts.reserve(rows.size());
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        // The counts are read from the untouched `row`, while `postJson` works on its own copy.
        posts.append(readPost(postJson(row), embeddedCount(row, u"community_likes"),
                              embeddedCount(row, u"comments_aggregate"),
                              liked.contains(row.value(u"id").toString())));
    }
    co_return posts;
}

// Each filter that is set narrows the same query, so a post has to satisfy all of them together.
// Some filters can end the call early with an empty list, before the feed query is sent.
QCoro::Task<QList<CommunityPost>> SupabaseCommunityRepository::getCommunityFeedList(CommunityFeedQuery feed) {
    BackendQuery query = backend().from(text(kPostsTable));
    query.select(text(kFeedSelect)).eq(QStringLiteral("published"), true);
    if (feed.userId) {
        query.eq(QStringLiteral("user_id"), *feed.userId);
    }
    if (feed.mode) {
        query.eq(QStringLiteral("mode"), *feed.mode);
    }
    if (feed.onlyLiked) {
        // Signed out nobody's likes are meant, so the list is empty rather than everyone's posts.
        const std::optional<QString> userId = signedInUserId();
        if (!userId) {
            co_return QList<CommunityPost>();
        }
        // Liked posts take two steps: the ids are fetched from the likes table first, then used as
        // a condition on the posts. Combined with `feed.userId`, this gives the posts by that
        // author which the signed-in user liked.
        BackendQuery likes = backend().from(text(kLikesTable));
        likes.select(QStringLiteral("post_id")).eq(QStringLiteral("user_id"), *userId);
        BackendResult<QJsonArray> likedRows = co_await likes.execute();
        const QStringList likedPosts = idsOf(valueOrThrow(std::move(likedRows)), u"post_id");
        // With no liked ids nothing can match, so the second request is spared.
        if (likedPosts.isEmpty()) {
            co_return QList<CommunityPost>();
        }
        query.in(QStringLiteral("id"), likedPosts);
    }
    if (feed.onlyBookmarked) {
        co_return QList<CommunityPost>();
    }
    // A post matches when it shares at least one topic with the filter. Hashtags work the same
    // way, and when both are given a post needs a match in each.
    if (!feed.categories.isEmpty()) {
        query.overlaps(QStringLiteral("topics"), feed.categories);
    }
    if (!feed.hashtags.isEmpty()) {
        query.overlaps(QStringLiteral("hashtags"), feed.hashtags);
    }
    // Commas separate conditions in PostgREST's `or` filter, so they are replaced by spaces:
    // "rice,egg" is searched as "rice egg". Trimming comes after that, so a search of only commas
    // and blanks ends up empty and adds no condition.
    const QString search = QString(feed.searchQuery).replace(u',', u' ').trimmed();
    if (!search.isEmpty()) {
        const QString pattern = BackendQuery::likePatternContaining(search);
        // The text may appear in either field, and `ilike` ignores case.
        query.anyOf({BackendCondition::ilike(QStringLiteral("highlight"), pattern),
                     BackendCondition::ilike(QStringLiteral("userPrompt"), pattern)});
    }
    // Pages count from 1 and the range includes both ends, hence the two subtractions: with ten
    // per page, page 1 asks for rows 0 to 9 and page 3 for rows 20 to 29. Page 0 would give the
    // offset -10, so callers must start at 1. The page is widened to 64 bits before it is
    // multiplied.
    const qint64 offset = qint64(feed.page - 1) * kPageSize;
    query.orderDescendingNullsLast(QStringLiteral("created_at")).range(offset, offset + kPageSize - 1);
    QCoro::Task<QList<CommunityPost>> page = readPostList(std::move(query), true);
    co_return co_await page;
}

// "Featured" rests on no mark in the data: the query is the unfiltered feed with a larger limit
// and no paging.
QCoro::Task<QList<CommunityPost>> SupabaseCommunityRepository::getFeaturedPosts() {
    BackendQuery query = backend().from(text(kPostsTable));
    query.select(text(kFeedSelect))
        .eq(QStringLiteral("published"), true)
        .orderDescendingNullsLast(QStringLiteral("created_at"))
        .limit(kFeaturedLimit);
    QCoro::Task<QList<CommunityPost>> posts = readPostList(std::move(query), true);
    co_return co_await posts;
}

QCoro::Task<QList<CommunityPost>> SupabaseCommunityRepository::getUserMixables(QString userId) {
    BackendQuery query = backend().from(text(kPostsTable));
    query.select(text(kFeedSelect))
        .eq(QStringLiteral("user_id"), userId)
        .eq(QStringLiteral("published"), true)
        .notNull(QStringLiteral("image"))
        .orderDescendingNullsLast(QStringLiteral("created_at"))
        .limit(kMixablesLimit);
    // Passing `false` skips the likes lookup, so this list costs a single request.
    QCoro::Task<QList<CommunityPost>> posts = readPostList(std::move(query), false);
    co_return co_await posts;
}

// Joins up to three reads: the post with its embedded comments, which of those comments the user
// liked, and whether the user liked the post. The second is skipped when signed out or without
// comments, the third when signed out.
QCoro::Task<CommunityPost> SupabaseCommunityRepository::getCommunityPost(QString postId) {
    BackendQuery query = backend().from(text(kPostsTable));
    // Only the id is matched here; unlike the lists, the query does not ask for `published`.
    query.select(text(kPostSelect)).eq(QStringLiteral("id"), postId);
    BackendResult<QJsonObject> read = co_await query.single();
    const QJsonObject row = valueOrThrow(std::move(read));
    const QJsonArray commentRows = row.value(u"community_comments").toArray();

    QCoro::Task<QSet<QString>> likedCommentsRead =
        likedIds(text(kCommentLikesTable), QStringLiteral("comment_id"), idsOf(commentRows));
    const QSet<QString> likedComments = co_await likedCommentsRead;
    QJsonArray comments;
    // Gives every embedded comment the keys its record is read by, `_id`, `likesCount`, `isLiked`
    // and `date`, next to the column names it arrived with.
    for (const QJsonValue& value : commentRows) {
        QJsonObject comment = value.toObject();
        putAuthor(comment);
        comment.insert(u"_id", comment.value(u"id"));
        comment.insert(u"likesCount", embeddedCount(comment, u"community_comment_likes"));
        comment.insert(u"isLiked", likedComments.contains(comment.value(u"id").toString()));
        comment.insert(u"date", comment.value(u"created_at"));
        comments.append(comment);
    }
    QJsonObject json = postJson(row);
    // The reshaped comments go under their own key, while the raw rows stay under
    // `community_comments`.
    json.insert(u"comments", comments);

    bool liked = false;
    if (const std::optional<QString> userId = signedInUserId()) {
        BackendQuery like = backend().from(text(kLikesTable));
        like.select(QStringLiteral("id"))
            .eq(QStringLiteral("post_id"), postId)
            .eq(QStringLiteral("user_id"), *userId);
        // No row is a normal answer here and means "not liked", so `maybeSingle` is used where
        // `single` would fail.
        BackendResult<std::optional<QJsonObject>> found = co_await like.maybeSingle();
        liked = valueOrThrow(std::move(found)).has_value();
    }
    // The like count comes from the embedded aggregate, the comment count from the number of
    // comment rows received.
    co_return readPost(json, embeddedCount(row, u"community_likes"), commentRows.size(), liked);
}

QCoro::Task<int> SupabaseCommunityRepository::getUserPostsCount(QString userId) {
    BackendQuery query = backend().from(text(kPostsTable));
    query.eq(QStringLiteral("user_id"), userId).eq(QStringLiteral("published"), true);
    QCoro::Task<int> counting = exactCount(std::move(query));
    co_return co_await counting;
}

QCoro::Task<int> SupabaseCommunityRepository::getUserRecipesCount(QString userId) {
    BackendQuery query = backend().from(text(kPostsTable));
    query.eq(QStringLiteral("user_id"), userId)
        .eq(QStringLiteral("published"), true)
        .eq(QStringLiteral("mode"), QStringLiteral("mix"));
    QCoro::Task<int> counting = exactCount(std::move(query));
    co_return co_await counting;
}

// Counts rows of the likes table by user alone. Unlike the two counts above, it puts no condition
// on the posts themselves.
QCoro::Task<int> SupabaseCommunityRepository::getLikedPostsCount(QString userId) {
    BackendQuery query = backend().from(text(kLikesTable));
    query.eq(QStringLiteral("user_id"), userId);
    QCoro::Task<int> counting = exactCount(std::move(query));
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

// Nothing is ranked by frequency; the order follows the newest posts. If the newest post has the
// tags a and b and the next one b and c, the result is a, b, c.
QCoro::Task<QStringList> SupabaseCommunityRepository::getTrendingHashtags() {
    try {
        BackendQuery query = backend().from(text(kPostsTable));
        query.select(QStringLiteral("hashtags"))
            .eq(QStringLiteral("published"), true)
            .orderDescendingNullsLast(QStringLiteral("created_at"))
            .limit(kTrendingPostsLimit);
        BackendResult<QJsonArray> read = co_await query.execute();
        QStringList hashtags;
        // A failed read throws here and is caught below, like a failure while building the query.
        for (const QJsonValue& row : valueOrThrow(std::move(read))) {
            for (const QJsonValue& hashtag : row.toObject().value(u"hashtags").toArray()) {
                // Skips empty tags and values that are not strings. The comparison is
                // case-sensitive, so "Pasta" and "pasta" are both kept.
                if (hashtag.isString() && !hashtag.toString().isEmpty() &&
                    !hashtags.contains(hashtag.toString())) {
                    hashtags.append(hashtag.toString());
                }
            }
        }
        co_return hashtags;
    } catch (...) {
        logError(QStringLiteral("Error fetching trending hashtags: ") +
                 exceptionText(std::current_exception()));
    }
    co_return QStringList();
}

// Writes ------------------------------------------------------------------------------------------------

QCoro::Task<CommunityPost> SupabaseCommunityRepository::createCommunityPost(CommunityPostDraft draft) {
    logDebug(QStringLiteral("Creating community post: ") + draft.highlight);
    // Applies to the mix mode only; a draft in another mode, or with no mode, may lack
    // ingredients.
    if (draft.mode == ChatMode::mix && (!draft.ingredients || draft.ingredients->isEmpty())) {
        logError(QStringLiteral("Cannot create post: Ingredients are missing for mix mode"));
        throw GeneralException(QStringLiteral("Ingredients are required for recipe posts"));
    }
    // Uses the lenient lookup instead of `requireUserId` so that the failure can be logged before
    // the same exception is thrown.
    const std::optional<QString> userId = signedInUserId();
    if (!userId) {
        logError(QStringLiteral("User not authenticated during post creation"));
        throw GeneralException(kNotAuthenticated);
    }
    // Optional fields without a value are sent as explicit nulls, so the row always names the same
    // columns. Of the draft's images only the first is stored, and none gives null. `created_at`
    // comes from the injected clock, not from the backend.
    const QJsonObject row{
        {QStringLiteral("user_id"), *userId},
        {QStringLiteral("highlight"), draft.highlight},
        {QStringLiteral("image"), draft.images.isEmpty() ? QJsonValue() : QJsonValue(draft.images.first())},
        {QStringLiteral("privacyLevel"), draft.privacyLevel},
        {QStringLiteral("userPrompt"), JsonFields::orNull(draft.userPrompt)},
        {QStringLiteral("aiResponse"), JsonFields::orNull(draft.aiResponse)},
        {QStringLiteral("systemPrompt"), QJsonValue::Null},
        {QStringLiteral("modelName"), JsonFields::orNull(draft.modelName)},
        {QStringLiteral("modelId"), JsonFields::orNull(draft.modelId)},
        {QStringLiteral("mode"), draft.mode ? QJsonValue(toJsonText(*draft.mode)) : QJsonValue()},
        {QStringLiteral("history"), JsonFields::orNull(draft.history)},
        {QStringLiteral("published"), draft.published},
        {QStringLiteral("ingredients"), JsonFields::orNull(draft.ingredients)},
        {QStringLiteral("topics"), JsonFields::orNull(draft.topics)},
        {QStringLiteral("hashtags"), JsonFields::orNull(draft.hashtags)},
        {QStringLiteral("created_at"), m_clock.now().toIso8601()},
    };
    logDebug(QStringLiteral("Post data: ") + jsonText(row));
    try {
        BackendQuery query = backend().from(text(kPostsTable));
        query.insert(row).select(text(kReturnSelect));
        BackendResult<QJsonObject> created = co_await query.single();
        // `kReturnSelect` brings no counts, but a post that has just been created has no likes or
        // comments yet, so zeros are passed directly.
        co_return readPost(postJson(valueOrThrow(std::move(created))), 0, 0, false);
    } catch (...) {
        logError(QStringLiteral("Error creating community post: ") + exceptionText(std::current_exception()));
        // Rethrown so that the caller still sees the failure. It may also come from reading the
        // returned row, in which case the post has already been stored.
        throw;
    }
}

QCoro::Task<CommunityPost> SupabaseCommunityRepository::publishPost(QString postId,
                                                                    std::optional<QStringList> topics,
                                                                    std::optional<QStringList> hashtags) {
    const QString userId = requireUserId();
    // The recipe flow creates its post private; published, it is meant for everyone.
    QJsonObject changes{{QStringLiteral("published"), true},
                        {QStringLiteral("privacyLevel"), QStringLiteral("world")}};
    // An absent list leaves the stored topics alone, whereas an empty one replaces them with an
    // empty list. The hashtags below follow the same rule.
    if (topics) {
        changes.insert(u"topics", QJsonArray::fromStringList(*topics));
    }
    if (hashtags) {
        changes.insert(u"hashtags", QJsonArray::fromStringList(*hashtags));
    }
    BackendQuery query = backend().from(text(kPostsTable));
    // The condition on `user_id` limits the update to the user's own post. Someone else's post
    // matches no row, and `single` then reports a failure.
    query.update(changes)
        .eq(QStringLiteral("id"), postId)
        .eq(QStringLiteral("user_id"), userId)
        .select(text(kReturnSelect));
    BackendResult<QJsonObject> published = co_await query.single();
    const QJsonObject row = valueOrThrow(std::move(published));
    logDebug(QStringLiteral("Post published successfully: ") + jsonText(row));
    // The returned row carries no counts and the post may already have some, so they are left
    // unset instead of being passed as zeros.
    co_return readPost(postJson(row), std::nullopt, std::nullopt, std::nullopt);
}

// Selecting `id` makes the delete return the rows it removed, and an empty answer is the only sign
// that nothing matched. A row that does not exist and a row of another user look the same here, so
// both end in `notFound`.
QCoro::Task<> SupabaseCommunityRepository::removeOwnRow(QString table, QString id, QString notFound) {
    const QString userId = requireUserId();
    BackendQuery query = backend().from(table);
    query.remove()
        .eq(QStringLiteral("id"), id)
        .eq(QStringLiteral("user_id"), userId)
        .select(QStringLiteral("id"));
    BackendResult<QJsonArray> removed = co_await query.execute();
    if (valueOrThrow(std::move(removed)).isEmpty()) {
        throw GeneralException(notFound);
    }
}

QCoro::Task<> SupabaseCommunityRepository::deletePost(QString postId) {
    QCoro::Task<> removing = removeOwnRow(text(kPostsTable), postId, QStringLiteral("Post not found"));
    co_await removing;
}

QCoro::Task<> SupabaseCommunityRepository::deleteComment(QString commentId) {
    QCoro::Task<> removing =
        removeOwnRow(text(kCommentsTable), commentId, QStringLiteral("Comment not found"));
    co_await removing;
}

QCoro::Task<CommunityComment> SupabaseCommunityRepository::leaveComment(QString content, QString postId) {
    const QString userId = requireUserId();
    BackendQuery query = backend().from(text(kCommentsTable));
    query
        .insert(QJsonObject{{QStringLiteral("post_id"), postId},
                            {QStringLiteral("user_id"), userId},
                            {QStringLiteral("content"), content},
                            {QStringLiteral("reply_on"), QJsonValue::Null},
                            {QStringLiteral("created_at"), m_clock.now().toIso8601()}})
        .select(text(kReturnSelect));
    BackendResult<QJsonObject> stored = co_await query.single();
    QJsonObject row = valueOrThrow(std::move(stored));
    // Reshapes the stored row as `getCommunityPost` does for its comments, except that
    // `likesCount` and `isLiked` are not set.
    row.insert(u"_id", row.value(u"id"));
    putAuthor(row);
    row.insert(u"date", row.value(u"created_at"));
    co_return CommunityComment::fromJson(row);
}

// Takes two requests: the first looks for the user's row, the second deletes or inserts depending
// on what was found. `key` is the column that holds `id`, such as `post_id` in the likes table.
QCoro::Task<> SupabaseCommunityRepository::toggleOwnRow(QString table, QString key, QString id) {
    const QString userId = requireUserId();
    BackendQuery existing = backend().from(table);
    existing.select(QStringLiteral("id")).eq(key, id).eq(QStringLiteral("user_id"), userId);
    BackendResult<std::optional<QJsonObject>> found = co_await existing.maybeSingle();
    const std::optional<QJsonObject> row = valueOrThrow(std::move(found));
    BackendQuery change = backend().from(table);
    if (row) {
        // The row just found is deleted by its own id, not by the pair it was looked up with.
        change.remove().eq(QStringLiteral("id"), row->value(u"id").toString());
    } else {
        change.insert(QJsonObject{{key, id}, {QStringLiteral("user_id"), userId}});
    }
    BackendResult<QJsonArray> changed = co_await change.execute();
    valueOrThrow(std::move(changed));
}

// The post is read only after the toggle has completed, so its count and like flag already include
// the change. If the toggle fails, the exception leaves before anything is read.
QCoro::Task<CommunityPost> SupabaseCommunityRepository::toggleReaction(QString postId) {
    QCoro::Task<> toggling = toggleOwnRow(text(kLikesTable), QStringLiteral("post_id"), postId);
    co_await toggling;
    QCoro::Task<CommunityPost> reading = getCommunityPost(postId);
    co_return co_await reading;
}

// Unlike `toggleReaction`, this reads nothing back, so the caller gets no new count.
QCoro::Task<> SupabaseCommunityRepository::toggleCommentLike(QString commentId) {
    QCoro::Task<> toggling = toggleOwnRow(text(kCommentLikesTable), QStringLiteral("comment_id"), commentId);
    co_await toggling;
}

QCoro::Task<> SupabaseCommunityRepository::reportCommunityPost(QString reason, QString postId) {
    const QString userId = requireUserId();
    BackendQuery query = backend().from(text(kReportsTable));
    // A plain insert, unlike the upsert in `storeOwnRow`: reporting the same post again sends
    // another row.
    query.insert(QJsonObject{{QStringLiteral("post_id"), postId},
                             {QStringLiteral("user_id"), userId},
                             {QStringLiteral("reason"), reason}});
    BackendResult<QJsonArray> filed = co_await query.execute();
    valueOrThrow(std::move(filed));
}

// Makes storing repeatable: when the pair of user and `key` already exists, the row is left as it
// is and the call succeeds. The conflict columns are joined into a list such as "user_id,post_id",
// and Postgres needs a unique constraint on exactly that pair.
QCoro::Task<> SupabaseCommunityRepository::storeOwnRow(QString table, QString key, QString id) {
    const QString userId = requireUserId();
    BackendQuery query = backend().from(table);
    query.upsert(QJsonObject{{QStringLiteral("user_id"), userId}, {key, id}},
                 UpsertResolution::ignoreDuplicates, QStringLiteral("user_id,") + key);
    BackendResult<QJsonArray> stored = co_await query.execute();
    valueOrThrow(std::move(stored));
}

QCoro::Task<> SupabaseCommunityRepository::blockUser(QString userId) {
    QCoro::Task<> storing = storeOwnRow(text(kBlocksTable), QStringLiteral("blocked_user_id"), userId);
    co_await storing;
    // Reached only when storing succeeded, since a failure is thrown by the `co_await` above.
    // Blocking an author who is already blocked emits the signal again.
    Q_EMIT m_changes.authorBlocked(userId);
}

QCoro::Task<> SupabaseCommunityRepository::hidePost(QString postId) {
    QCoro::Task<> storing = storeOwnRow(text(kHiddenPostsTable), QStringLiteral("post_id"), postId);
    co_await storing;
    // Follows the same order as `blockUser`: open lists hear of the hidden post only once the
    // backend has it.
    Q_EMIT m_changes.postHidden(postId);
}
