#pragma once

#include "platform/backend/backend_result.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QCoroTask>

#include <optional>

class BackendClient;
struct HttpRequest;
struct HttpResponse;

/// One condition of an either-or filter: a column, a REST operator ("eq", "ilike", …) and its value,
/// which travels as data whatever characters it holds.
struct BackendCondition {
    QString column;
    QString op;
    QString value;

    /// `column` matches the LIKE `pattern` ignoring case.
    static BackendCondition ilike(const QString& column, const QString& pattern) {
        return {column, QStringLiteral("ilike"), pattern};
    }
};

/// What an upsert does with a row whose key exists already.
enum class UpsertResolution { mergeDuplicates, ignoreDuplicates };

/// One request to a table of the backend's REST service, built by chaining:
/// `client.from("chat_messages").select("*, attachments:chat_attachments(*)").eq("session_id", id)`.
/// Without insert, upsert, update or remove it reads. Awaiting a terminal call needs the query as a named
/// variable (GCC 12 destroys temporaries of a co_await expression twice).
class BackendQuery {
public:
    BackendQuery(QPointer<BackendClient> client, QString table);

    /// The columns to read or, after a change, to answer with the changed rows; whitespace outside
    /// double quotes is dropped.
    BackendQuery& select(const QString& columns = QStringLiteral("*"));
    /// `column` equals `value` (a text, number or boolean).
    BackendQuery& eq(const QString& column, const QVariant& value);
    /// `column` equals one of `values`.
    BackendQuery& in(const QString& column, const QStringList& values);
    /// `column` matches the LIKE `pattern` ignoring case (`%` any run, `_` one character, `\` escapes).
    BackendQuery& ilike(const QString& column, const QString& pattern);
    /// Rows that meet at least one of `conditions`.
    BackendQuery& anyOf(const QList<BackendCondition>& conditions);
    /// The array `column` shares at least one element with `values`.
    BackendQuery& overlaps(const QString& column, const QStringList& values);
    BackendQuery& isNull(const QString& column);
    BackendQuery& notNull(const QString& column);
    /// Orders by `column`, largest first, rows without a value last.
    BackendQuery& orderDescendingNullsLast(const QString& column);
    /// Rows `from` to `to`, both counted from 0 and included.
    BackendQuery& range(qint64 from, qint64 to);
    BackendQuery& limit(qint64 count);

    BackendQuery& insert(const QJsonObject& row);
    BackendQuery& insert(const QJsonArray& rows);
    /// Inserts the rows, or on a key conflict (`onConflict` columns, else the primary key) merges them
    /// into the stored rows or leaves those as they are.
    BackendQuery& upsert(const QJsonObject& row,
                         UpsertResolution resolution = UpsertResolution::mergeDuplicates,
                         const QString& onConflict = {});
    BackendQuery& upsert(const QJsonArray& rows,
                         UpsertResolution resolution = UpsertResolution::mergeDuplicates,
                         const QString& onConflict = {});
    /// Sets the columns of `changes` in the rows the filters pick.
    BackendQuery& update(const QJsonObject& changes);
    /// Deletes the rows the filters pick.
    BackendQuery& remove();

    /// The rows read, or the rows changed when select() was given (else an empty list).
    QCoro::Task<BackendResult<QJsonArray>> execute() const;
    /// Exactly one row; a database error with code PGRST116 for none or several.
    QCoro::Task<BackendResult<QJsonObject>> single() const;
    /// The one row, or nothing when none matches; a database error with code PGRST116 for several.
    QCoro::Task<BackendResult<std::optional<QJsonObject>>> maybeSingle() const;
    /// The exact number of rows the filters pick, from the Content-Range of a HEAD request: no row
    /// is sent.
    QCoro::Task<BackendResult<qint64>> count() const;

    /// A LIKE pattern matching every text that contains `text`: `%`, `_` and `\` in it stand for
    /// themselves, and a `*` (which the REST service reads as a wildcard) for any one character.
    static QString likePatternContaining(const QString& text);

private:
    enum class Accept { rows, object };
    enum class Change { none, insert, upsert, update, remove };

    HttpRequest request(Accept accept, bool exactCount) const;
    static QCoro::Task<BackendResult<HttpResponse>> send(QPointer<BackendClient> client, HttpRequest request);
    static QCoro::Task<BackendResult<QJsonArray>> readRows(QPointer<BackendClient> client,
                                                           HttpRequest request);
    static QCoro::Task<BackendResult<QJsonObject>> readObject(QPointer<BackendClient> client,
                                                              HttpRequest request);
    static QCoro::Task<BackendResult<std::optional<QJsonObject>>> readOptionalObject(
        QPointer<BackendClient> client, HttpRequest request);
    static QCoro::Task<BackendResult<qint64>> readCount(QPointer<BackendClient> client, HttpRequest request);
    BackendQuery& change(Change change, QJsonValue body);

    QPointer<BackendClient> m_client;
    QString m_table;
    std::optional<QString> m_select;
    QList<QPair<QString, QString>> m_filters;
    std::optional<QString> m_order;
    std::optional<qint64> m_offset;
    std::optional<qint64> m_limit;
    Change m_change = Change::none;
    QJsonValue m_body;
    UpsertResolution m_resolution = UpsertResolution::mergeDuplicates;
    QString m_onConflict;
};
