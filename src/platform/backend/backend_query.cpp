/*
 * Builds PostgREST requests step by step and reads their answers. The chained calls only record
 * columns, filters, order, window and at most one change; nothing is sent until a finishing call
 * such as execute() or count(). That call turns the recorded state into an HttpRequest and hands
 * it, with a guarded pointer to the client, to a coroutine that sends it through the client and
 * decodes the answer as rows, one object or a total. Because client and request are passed by
 * value, the coroutines do not read the query's fields.
 */
#include "platform/backend/backend_query.h"

#include "platform/backend/backend_client.h"
#include "platform/backend/backend_json.h"
#include "platform/http/http_request.h"
#include "platform/http/http_response.h"

#include <QJsonDocument>
#include <QStringList>

namespace {

// With this Accept type PostgREST answers with a bare object instead of a list, and refuses with
// status 406 when the result is not exactly one row.
constexpr char kSingleObjectMediaType[] = "application/vnd.pgrst.object+json";

// PostgREST reads these inside in.(...) as syntax, so such items go in double quotes.
bool needsListQuotes(const QString& item) {
    // Unquoted, an empty item would leave nothing between the parentheses: in.("") holds one empty
    // text, in.() holds none.
    if (item.isEmpty() || item.compare(u"null", Qt::CaseInsensitive) == 0) {
        return true;
    }
    for (const QChar c : item) {
        if (c == u',' || c == u'(' || c == u')' || c == u'"' || c == u'\\' || c.isSpace()) {
            return true;
        }
    }
    return false;
}

// A value inside a logic tree, an array literal or an in-list, in double quotes, so that commas, dots,
// parentheses and braces in it are data.
QString quotedItem(const QString& item) {
    QString escaped = item;
    // Backslashes must be doubled before quotes are escaped. For a"b this gives "a\"b"; in the
    // other order the backslash added for the quote would itself be doubled, and the quote would
    // end the item early.
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
}

QString listItem(const QString& item) {
    return needsListQuotes(item) ? quotedItem(item) : item;
}

QString filterValue(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    return value.toString();
}

// Lets callers write column lists with spaces and line breaks: `id, author:users ( name )` becomes
// `id,author:users(name)`. Blanks inside double quotes belong to a column name and stay.
QString withoutBlanksOutsideQuotes(const QString& columns) {
    QString compact;
    bool quoted = false;
    for (const QChar c : columns) {
        if (c == u'"') {
            quoted = !quoted;
        }
        if (quoted || !c.isSpace()) {
            compact.append(c);
        }
    }
    return compact;
}

// Has the status and code PostgREST itself uses when a single object is asked for, so callers can
// handle single() and maybeSingle() alike.
BackendError multipleRowsError(qsizetype rows) {
    return {BackendErrorKind::database, 406, QStringLiteral("PGRST116"),
            QStringLiteral("JSON object requested, multiple (or no) rows returned"),
            QStringLiteral("The result contains %1 rows").arg(rows)};
}

// The answer body as a list of rows; an empty body (a change without select()) is no row.
std::optional<QJsonArray> rowsOf(const HttpResponse& response) {
    if (response.body.trimmed().isEmpty()) {
        return QJsonArray();
    }
    // Broken JSON parses to a null document, so it ends as nullopt just like a valid body that is
    // no list.
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (document.isArray()) {
        return document.array();
    }
    return std::nullopt;
}

}  // namespace

BackendQuery::BackendQuery(QPointer<BackendClient> client, QString table)
    : m_client(std::move(client)), m_table(std::move(table)) {}

BackendQuery& BackendQuery::select(const QString& columns) {
    // On a change this does more than choose columns: a set m_select also makes request() ask for
    // the changed rows.
    m_select = withoutBlanksOutsideQuotes(columns);
    return *this;
}

BackendQuery& BackendQuery::eq(const QString& column, const QVariant& value) {
    // The value needs no quotes here, as everything after "eq." is data, commas and dots included.
    // An invalid QVariant gives an empty text, not a null test; isNull() is for that.
    m_filters.append({column, QStringLiteral("eq.") + filterValue(value)});
    return *this;
}

BackendQuery& BackendQuery::in(const QString& column, const QStringList& values) {
    QStringList items;
    for (const QString& value : values) {
        items.append(listItem(value));
    }
    // The values "a b" and "c" give in.("a b",c); an empty list gives in.(), which matches no row.
    m_filters.append({column, QStringLiteral("in.(") + items.join(u',') + u')'});
    return *this;
}

BackendQuery& BackendQuery::ilike(const QString& column, const QString& pattern) {
    // The pattern goes out as it is, with its wildcards active. Text to be found literally should
    // pass through likePatternContaining() first.
    m_filters.append({column, QStringLiteral("ilike.") + pattern});
    return *this;
}

// Joins the conditions into one logic tree, such as or=(name.ilike."%x%",city.eq."y"). Only the
// values are quoted; column and operator are written as given, so they must not come from free
// text.
BackendQuery& BackendQuery::anyOf(const QList<BackendCondition>& conditions) {
    QStringList items;
    for (const BackendCondition& condition : conditions) {
        items.append(condition.column + u'.' + condition.op + u'.' + quotedItem(condition.value));
    }
    m_filters.append({QStringLiteral("or"), u'(' + items.join(u',') + u')'});
    return *this;
}

// Quotes each item, unlike in(): in a Postgres array literal a bare NULL would be a null element
// instead of the text. The values "a" and "b" give ov.{"a","b"}.
BackendQuery& BackendQuery::overlaps(const QString& column, const QStringList& values) {
    QStringList items;
    for (const QString& value : values) {
        items.append(quotedItem(value));
    }
    m_filters.append({column, QStringLiteral("ov.{") + items.join(u',') + u'}'});
    return *this;
}

BackendQuery& BackendQuery::isNull(const QString& column) {
    m_filters.append({column, QStringLiteral("is.null")});
    return *this;
}

BackendQuery& BackendQuery::notNull(const QString& column) {
    m_filters.append({column, QStringLiteral("not.is.null")});
    return *this;
}

BackendQuery& BackendQuery::orderDescendingNullsLast(const QString& column) {
    // A second call replaces the first order instead of adding a further sort key.
    m_order = column + QStringLiteral(".desc.nullslast");
    return *this;
}

// Both ends are inclusive: range(25, 49) sets offset 25 and limit 25. A later limit() replaces the
// limit but keeps the offset.
BackendQuery& BackendQuery::range(qint64 from, qint64 to) {
    m_offset = from;
    m_limit = to - from + 1;
    return *this;
}

BackendQuery& BackendQuery::limit(qint64 count) {
    m_limit = count;
    return *this;
}

// A query holds one change, so a later call replaces both the kind and the body of an earlier one.
BackendQuery& BackendQuery::change(Change change, QJsonValue body) {
    m_change = change;
    m_body = std::move(body);
    return *this;
}

BackendQuery& BackendQuery::insert(const QJsonObject& row) {
    return change(Change::insert, row);
}

BackendQuery& BackendQuery::insert(const QJsonArray& rows) {
    return change(Change::insert, rows);
}

BackendQuery& BackendQuery::upsert(const QJsonObject& row, UpsertResolution resolution,
                                   const QString& onConflict) {
    // request() reads these two only for an upsert, so they have no effect once another change
    // replaces it.
    m_resolution = resolution;
    m_onConflict = onConflict;
    return change(Change::upsert, row);
}

BackendQuery& BackendQuery::upsert(const QJsonArray& rows, UpsertResolution resolution,
                                   const QString& onConflict) {
    m_resolution = resolution;
    m_onConflict = onConflict;
    return change(Change::upsert, rows);
}

BackendQuery& BackendQuery::update(const QJsonObject& changes) {
    return change(Change::update, changes);
}

BackendQuery& BackendQuery::remove() {
    return change(Change::remove, QJsonValue());
}

// Translates the recorded state into method, query, headers and body without altering it, so one
// query can be finished more than once. `accept` chooses between a list and a bare object,
// `exactCount` asks for the total.
HttpRequest BackendQuery::request(Accept accept, bool exactCount) const {
    HttpRequest request;
    // Encoding the name keeps it a single path segment, even if it contains a slash.
    request.target = QStringLiteral("/rest/v1/") + QString::fromLatin1(QUrl::toPercentEncoding(m_table));
    QStringList prefer;
    switch (m_change) {
        case Change::none:
            request.method = "GET";
            break;
        case Change::insert:
        case Change::upsert:
            request.method = "POST";
            break;
        case Change::update:
            request.method = "PATCH";
            break;
        case Change::remove:
            request.method = "DELETE";
            break;
    }
    // Insert and upsert are both POST; what tells them apart is this resolution preference.
    if (m_change == Change::upsert) {
        prefer.append(m_resolution == UpsertResolution::mergeDuplicates
                          ? QStringLiteral("resolution=merge-duplicates")
                          : QStringLiteral("resolution=ignore-duplicates"));
        if (!m_onConflict.isEmpty()) {
            request.query.append({QStringLiteral("on_conflict"), m_onConflict});
        }
    }
    // Without this preference PostgREST answers a change with an empty body, which rowsOf() reads
    // as no rows.
    if (m_change != Change::none && m_select) {
        prefer.append(QStringLiteral("return=representation"));
    }
    if (exactCount) {
        prefer.append(QStringLiteral("count=exact"));
    }
    if (m_select) {
        request.query.append({QStringLiteral("select"), *m_select});
    }
    // Filters are a list, not a map, so two on the same column are both sent, and PostgREST
    // requires both to hold.
    request.query.append(m_filters);
    if (m_order) {
        request.query.append({QStringLiteral("order"), *m_order});
    }
    if (m_offset) {
        request.query.append({QStringLiteral("offset"), QString::number(*m_offset)});
    }
    if (m_limit) {
        request.query.append({QStringLiteral("limit"), QString::number(*m_limit)});
    }
    if (!prefer.isEmpty()) {
        request.headers.set("Prefer", prefer.join(u',').toUtf8());
    }
    request.headers.set("Accept", accept == Accept::object ? kSingleObjectMediaType : "application/json");
    // Reads and remove() leave m_body null, so they carry neither a body nor a Content-Type.
    if (m_body.isObject() || m_body.isArray()) {
        request.headers.set("Content-Type", "application/json");
        request.body = compactJsonBody(m_body);
    }
    return request;
}

QCoro::Task<BackendResult<HttpResponse>> BackendQuery::send(QPointer<BackendClient> client,
                                                            HttpRequest request) {
    // The QPointer turns null when the client is destroyed, so a query that outlives its client
    // gets an error here instead of a dangling pointer.
    if (!client) {
        co_return BackendError{
            BackendErrorKind::database, 0, {}, QStringLiteral("The backend client was closed"), {}};
    }
    BackendResult<HttpResponse> answer =
        co_await client->send(std::move(request), BackendErrorKind::database);
    co_return answer;
}

QCoro::Task<BackendResult<QJsonArray>> BackendQuery::readRows(QPointer<BackendClient> client,
                                                              HttpRequest request) {
    const BackendResult<HttpResponse> answer = co_await send(std::move(client), std::move(request));
    if (!answer.isOk()) {
        co_return answer.error();
    }
    const std::optional<QJsonArray> rows = rowsOf(answer.value());
    if (!rows) {
        co_return BackendError::unreadableAnswer(BackendErrorKind::database, answer.value().status);
    }
    co_return *rows;
}

QCoro::Task<BackendResult<QJsonObject>> BackendQuery::readObject(QPointer<BackendClient> client,
                                                                 HttpRequest request) {
    const BackendResult<HttpResponse> answer = co_await send(std::move(client), std::move(request));
    if (!answer.isOk()) {
        co_return answer.error();
    }
    // No rows or several rows arrive as a refusal and have returned above. What fails here is an
    // empty body, a list or broken JSON.
    const QJsonDocument document = QJsonDocument::fromJson(answer.value().body);
    if (!document.isObject()) {
        co_return BackendError::unreadableAnswer(BackendErrorKind::database, answer.value().status);
    }
    co_return document.object();
}

QCoro::Task<BackendResult<std::optional<QJsonObject>>> BackendQuery::readOptionalObject(
    QPointer<BackendClient> client, HttpRequest request) {
    const BackendResult<QJsonArray> rows = co_await readRows(std::move(client), std::move(request));
    if (!rows.isOk()) {
        co_return rows.error();
    }
    // Three outcomes: no row is a success without a value, one row is that object, and more are an
    // error, since choosing one would hide the ambiguity.
    if (rows.value().size() > 1) {
        co_return multipleRowsError(rows.value().size());
    }
    if (rows.value().isEmpty()) {
        co_return std::optional<QJsonObject>();
    }
    co_return std::optional<QJsonObject>(rows.value().first().toObject());
}

// "0-24/3573" or "*/0": the total after the slash.
QCoro::Task<BackendResult<qint64>> BackendQuery::readCount(QPointer<BackendClient> client,
                                                           HttpRequest request) {
    const BackendResult<HttpResponse> answer = co_await send(std::move(client), std::move(request));
    if (!answer.isOk()) {
        co_return answer.error();
    }
    const QByteArray range = answer.value().headers.value("Content-Range");
    bool ok = false;
    const qint64 total = range.mid(range.lastIndexOf('/') + 1).toLongLong(&ok);
    if (range.lastIndexOf('/') < 0 || !ok) {
        co_return BackendError::unreadableAnswer(BackendErrorKind::database, answer.value().status);
    }
    co_return total;
}

QCoro::Task<BackendResult<QJsonArray>> BackendQuery::execute() const {
    return readRows(m_client, request(Accept::rows, false));
}

QCoro::Task<BackendResult<QJsonObject>> BackendQuery::single() const {
    return readObject(m_client, request(Accept::object, false));
}

// Asks for a list rather than an object, because with the object form PostgREST would refuse an
// empty result. The added limit applies to reads only, and a limit set by the caller is kept; with
// limit(1) several matches therefore go unnoticed.
QCoro::Task<BackendResult<std::optional<QJsonObject>>> BackendQuery::maybeSingle() const {
    HttpRequest plain = request(Accept::rows, false);
    // Two rows are enough to tell "several" from "one".
    if (m_change == Change::none && !m_limit) {
        plain.query.append({QStringLiteral("limit"), QStringLiteral("2")});
    }
    return readOptionalObject(m_client, std::move(plain));
}

QCoro::Task<BackendResult<qint64>> BackendQuery::count() const {
    HttpRequest head = request(Accept::rows, true);
    // HEAD brings the headers without the rows, and the total in Content-Range is all that
    // readCount() needs. That total covers the rows matching the filters, whatever the offset and
    // limit.
    head.method = "HEAD";
    return readCount(m_client, std::move(head));
}

// Makes a pattern that finds `text` anywhere, with its own wildcards escaped: 50% becomes %50\%%.
// An empty text gives %%, which matches any non-null value.
QString BackendQuery::likePatternContaining(const QString& text) {
    QString pattern;
    pattern.reserve(text.size() + 2);
    pattern += u'%';
    for (const QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'\\') {
            pattern += u'\\';
            pattern += c;
        } else if (c == u'*') {
            // PostgREST reads * as another spelling of %, so a literal star is sent as the
            // one-character wildcard. The match is slightly wider: a*b also finds axb.
            pattern += u'_';
        } else {
            pattern += c;
        }
    }
    pattern += u'%';
    return pattern;
}
