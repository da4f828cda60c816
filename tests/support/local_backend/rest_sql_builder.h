#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

/// What the REST layer may name: the tables of the `public` schema with their columns, primary keys
/// and single-column foreign keys, as the database's catalogue lists them.
struct RestCatalogue {
    struct ForeignKey {
        QString table;
        QString column;
        QString referencedTable;
        QString referencedColumn;
    };
    QMap<QString, QStringList> columns;
    QMap<QString, QStringList> primaryKeys;
    QList<ForeignKey> foreignKeys;
};

/// A request the REST layer refuses before it reaches the database, in PostgREST's error form.
class RestRequestError : public std::runtime_error {
public:
    RestRequestError(int status, QString code, QString message, QString details = {});

    int status;
    QString code;
    QString message;
    QString details;
};

/// One statement whose every outside value travels as a $n parameter. It yields one JSON row per
/// result row as text (or a single count).
struct RestStatement {
    QByteArray sql;
    std::vector<std::optional<QByteArray>> parameters;
};

enum class RestConflictResolution { None, MergeDuplicates, IgnoreDuplicates };

/// Turns the PostgREST query vocabulary (select with embedding, filters, order, offset, limit,
/// on_conflict) into parameterised SQL over one table. Names are checked against the catalogue and
/// quoted; anything unknown throws RestRequestError.
class RestSqlBuilder {
public:
    RestSqlBuilder(const RestCatalogue& catalogue, QString table, QMap<QString, QString> query);

    RestStatement read() const;
    RestStatement count() const;
    RestStatement insert(const QByteArray& body, RestConflictResolution resolution) const;
    RestStatement update(const QByteArray& body) const;
    RestStatement remove() const;

private:
    struct Parameters;

    QByteArray selectList(const QString& table, const QString& alias, const QString& select, int depth) const;
    QByteArray whereClause(Parameters& parameters) const;
    QByteArray orderClause() const;
    QByteArray filter(const QString& column, const QString& expression, Parameters& parameters) const;
    QByteArray column(const QString& table, const QString& name) const;
    QByteArray returning(const QByteArray& cte) const;
    QStringList bodyColumns(const QByteArray& body, QByteArray& normalised, bool arrayAllowed) const;

    const RestCatalogue& m_catalogue;
    QString m_table;
    QMap<QString, QString> m_query;
};
