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
        /// The constraint's name, which a select may give as a hint: `alias:table!name(...)`.
        QString name;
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

/// Turns the PostgREST query vocabulary (select with embedding, embedded counts and foreign-key
/// hints, filters with and/or logic trees, order, offset, limit, on_conflict) into parameterised SQL
/// over one table. Names are checked against the catalogue and quoted; anything unknown throws
/// RestRequestError. A change answers its rows only when `representation` is set, so that without it
/// the table's read policy plays no part, as with PostgREST's minimal return.
class RestSqlBuilder {
public:
    RestSqlBuilder(const RestCatalogue& catalogue, QString table, QMap<QString, QString> query);

    RestStatement read() const;
    RestStatement count() const;
    RestStatement insert(const QByteArray& body, RestConflictResolution resolution,
                         bool representation) const;
    RestStatement update(const QByteArray& body, bool representation) const;
    RestStatement remove(bool representation) const;

private:
    struct Parameters;

    QByteArray selectList(const QString& table, const QString& alias, const QString& select, int depth) const;
    QByteArray whereClause(Parameters& parameters) const;
    QByteArray orderClause() const;
    QByteArray embedded(const QString& table, const QString& alias, const QString& item, int depth) const;
    QByteArray filter(const QString& column, const QString& expression, Parameters& parameters) const;
    QByteArray condition(const QString& column, bool negated, const QString& op, const QString& operand,
                         Parameters& parameters) const;
    QByteArray logicTree(const QString& key, const QString& tree, Parameters& parameters) const;
    QByteArray column(const QString& table, const QString& name) const;
    QByteArray returning(const QByteArray& change, bool representation) const;
    QStringList bodyColumns(const QByteArray& body, QByteArray& normalised, bool arrayAllowed) const;

    const RestCatalogue& m_catalogue;
    QString m_table;
    QMap<QString, QString> m_query;
};
