/*
 * Translates a REST query on one table into a single parameterised SQL statement whose rows are
 * JSON text. The query's values travel in Parameters as $n placeholders, while names, which SQL
 * cannot take as parameters, are checked against the catalogue and quoted. The table being read or
 * changed has the alias t0 in each statement, which is what lets the filter, order and select
 * builders be shared by read(), insert(), update() and remove(). Input that cannot be translated
 * ends in a RestRequestError with status 400 before a statement is returned.
 */
#include "support/local_backend/rest_sql_builder.h"

#include "support/local_backend/pg_session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// whereClause() takes a key that is neither here nor in kRestLogicKeys for a column filter, so a
// new query parameter has to be added here or it is refused as an unknown column.
const QStringList kRestReservedParameters{QStringLiteral("select"),      QStringLiteral("order"),
                                          QStringLiteral("offset"),      QStringLiteral("limit"),
                                          QStringLiteral("on_conflict"), QStringLiteral("columns")};

const QStringList kRestLogicKeys{QStringLiteral("or"), QStringLiteral("and"), QStringLiteral("not.or"),
                                 QStringLiteral("not.and")};

[[noreturn]] void refuseRestSyntax(const QString& message, const QString& details = {}) {
    throw RestRequestError(400, QStringLiteral("PGRST100"), message, details);
}

QByteArray qualifiedPublicTable(const QString& table) {
    return "\"public\"." + PgSession::quoteIdentifier(table);
}

// Splits at the commas outside parentheses and double quotes.
QStringList splitTopLevel(const QString& text) {
    // Parts keep their quotes, escapes and parentheses: `id,child(a,b),"x,y"` gives `id`,
    // `child(a,b)` and `"x,y"`. Empty text gives one empty part, not an empty list, so callers
    // check for that themselves.
    QStringList parts;
    QString current;
    int depth = 0;
    bool quoted = false;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text.at(index);
        // An escaped character is copied together with its backslash, so that `\"` does not end
        // the quoted stretch. Outside quotes a backslash is an ordinary character.
        if (quoted && character == u'\\' && index + 1 < text.size()) {
            current += character;
            current += text.at(++index);
            continue;
        }
        if (character == u'"') {
            quoted = !quoted;
        } else if (!quoted && character == u'(') {
            ++depth;
        } else if (!quoted && character == u')') {
            --depth;
        } else if (!quoted && depth == 0 && character == u',') {
            parts.append(current);
            current.clear();
            continue;
        }
        current += character;
    }
    if (depth != 0 || quoted) {
        refuseRestSyntax(QStringLiteral("unbalanced parentheses or quotes"), text);
    }
    parts.append(current);
    return parts;
}

// A double-quoted item without its quotes and backslash escapes; any other item as it stands.
QString unquoted(const QString& item) {
    if (item.size() < 2 || !item.startsWith(u'"') || !item.endsWith(u'"')) {
        return item;
    }
    QString text;
    for (qsizetype index = 1; index + 1 < item.size(); ++index) {
        // The bound keeps the closing quote out of the text: a backslash directly before it has
        // nothing to escape and is kept. `"a\"b"` becomes `a"b`.
        if (item.at(index) == u'\\' && index + 2 < item.size()) {
            ++index;
        }
        text += item.at(index);
    }
    return text;
}

// The items of an in.(...) list as a PostgreSQL array literal; items may be double-quoted with \ escapes.
QByteArray arrayLiteral(const QString& list) {
    if (!list.startsWith(u'(') || !list.endsWith(u')')) {
        refuseRestSyntax(QStringLiteral("\"failed to parse filter (in.%1)\"").arg(list));
    }
    const QString inner = list.mid(1, list.size() - 2);
    QStringList elements;
    // An empty list gives `{}`, which `= any` matches with no row. Splitting it would give one
    // empty element instead.
    if (!inner.isEmpty()) {
        for (QString item : splitTopLevel(inner)) {
            item = unquoted(item);
            // Backslashes are doubled first, otherwise those added for the quotes would be doubled
            // too. As the elements are quoted, a comma or the word null inside one is plain text:
            // `(1,"a,b")` becomes `{"1","a,b"}`.
            item.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
            elements.append(u'"' + item + u'"');
        }
    }
    return (u'{' + elements.join(u',') + u'}').toUtf8();
}

}  // namespace

RestRequestError::RestRequestError(int status, QString code, QString message, QString details)
    : std::runtime_error(message.toStdString()),
      status(status),
      code(std::move(code)),
      message(std::move(message)),
      details(std::move(details)) {}

struct RestSqlBuilder::Parameters {
    std::vector<std::optional<QByteArray>> values;

    // Stores the value and returns its placeholder. Numbers start at 1 and follow the order of the
    // calls, so one Parameters object must serve a whole statement, and its values must be passed
    // on in this order.
    QByteArray add(std::optional<QByteArray> value) {
        values.push_back(std::move(value));
        return '$' + QByteArray::number(static_cast<qsizetype>(values.size()));
    }
};

RestSqlBuilder::RestSqlBuilder(const RestCatalogue& catalogue, QString table, QMap<QString, QString> query)
    : m_catalogue(catalogue), m_table(std::move(table)), m_query(std::move(query)) {}

// Checks a name that came from the request before it enters the SQL text. A table the catalogue
// does not know has no columns, so its names are refused as well. The result carries no alias;
// callers add one where the SQL allows it.
QByteArray RestSqlBuilder::column(const QString& table, const QString& name) const {
    if (!m_catalogue.columns.value(table).contains(name)) {
        throw RestRequestError(
            400, QStringLiteral("PGRST204"),
            QStringLiteral("Could not find the '%1' column of '%2' in the schema cache").arg(name, table));
    }
    return PgSession::quoteIdentifier(name);
}

QByteArray RestSqlBuilder::selectList(const QString& table, const QString& alias, const QString& select,
                                      int depth) const {
    QString text = select;
    text.remove(u' ');
    if (text.isEmpty()) {
        text = QStringLiteral("*");
    }
    QByteArrayList items;
    for (const QString& item : splitTopLevel(text)) {
        // Tested before the colon is looked for, because an embedded item may have colons inside
        // its parentheses that belong to the inner select.
        if (item.contains(u'(')) {
            items.append(embedded(table, alias, item, depth));
            continue;
        }
        // The part before the colon is the name in the output: `title:name` becomes `t0."name" as
        // "title"` at the outermost level.
        const qsizetype colon = item.indexOf(u':');
        const QString name = colon < 0 ? item : item.mid(colon + 1);
        const QString label = colon < 0 ? item : item.left(colon);
        if (name.isEmpty() || label.isEmpty()) {
            refuseRestSyntax(QStringLiteral("failed to parse select parameter (%1)").arg(select));
        }
        if (name == u"*") {
            items.append(alias.toUtf8() + ".*");
        } else {
            items.append(alias.toUtf8() + '.' + column(table, name) + " as " +
                         PgSession::quoteIdentifier(label));
        }
    }
    return items.join(", ");
}

// `label:child!hint(select)`: the child rows that point at this row as an array, or the row this row
// points at as an object; `(count)` alone gives [{"count": n}] in place of the rows.
QByteArray RestSqlBuilder::embedded(const QString& table, const QString& alias, const QString& item,
                                    int depth) const {
    const qsizetype open = item.indexOf(u'(');
    if (!item.endsWith(u')')) {
        refuseRestSyntax(QStringLiteral("failed to parse select parameter (%1)").arg(item));
    }
    // For `notes:items!fk(id,text)` the target is `items!fk`, the name `items`, the hint `fk` and
    // the label `notes`. Without a colon the label is the table's name, without the hint.
    const QString head = item.left(open);
    const qsizetype colon = head.indexOf(u':');
    const QString target = colon < 0 ? head : head.mid(colon + 1);
    const qsizetype bang = target.indexOf(u'!');
    const QString name = bang < 0 ? target : target.left(bang);
    const QString hint = bang < 0 ? QString() : target.mid(bang + 1);
    const QString label = colon < 0 ? name : head.left(colon);
    if (name.isEmpty() || label.isEmpty() || (bang >= 0 && hint.isEmpty())) {
        refuseRestSyntax(QStringLiteral("failed to parse select parameter (%1)").arg(item));
    }
    const auto noRelationship = [&] {
        return RestRequestError(
            400, QStringLiteral("PGRST200"),
            QStringLiteral("Could not find a relationship between '%1' and '%2' in the schema cache")
                .arg(table, name));
    };
    if (!m_catalogue.columns.contains(name)) {
        throw noRelationship();
    }
    const QString inner = item.mid(open + 1, item.size() - open - 2);
    // The alias grows with the nesting, t1 inside t0 and t2 inside t1, so that the join below can
    // refer to the enclosing row. Siblings may share an alias because they stand in separate
    // subselects.
    const QByteArray childAlias = QStringLiteral("t%1").arg(depth + 1).toUtf8();
    const QByteArray child = qualifiedPublicTable(name) + ' ' + childAlias;
    // The first foreign key that fits is used. When two keys link the same tables, the hint, which
    // is the key's name, picks between them.
    for (const RestCatalogue::ForeignKey& key : m_catalogue.foreignKeys) {
        if (!hint.isEmpty() && key.name != hint) {
            continue;
        }
        // A key from a table to itself fits both directions. This one is tested first, so such a
        // key gives the array of rows pointing here.
        const bool childPoints = key.table == name && key.referencedTable == table;
        if (!childPoints && !(key.table == table && key.referencedTable == name)) {
            continue;
        }
        const QByteArray join =
            childPoints ? childAlias + '.' + PgSession::quoteIdentifier(key.column) + " = " + alias.toUtf8() +
                              '.' + PgSession::quoteIdentifier(key.referencedColumn)
                        : childAlias + '.' + PgSession::quoteIdentifier(key.referencedColumn) + " = " +
                              alias.toUtf8() + '.' + PgSession::quoteIdentifier(key.column);
        QByteArray sql;
        if (inner == u"count") {
            // The count subselect yields a row even when nothing matches, so no children gives
            // [{"count": 0}].
            sql = "json_build_array(json_build_object('count', (select count(*) from " + child + " where " +
                  join + ")))";
        } else if (childPoints) {
            // json_agg over no rows is null, and coalesce turns that into an empty array.
            sql = "coalesce((select json_agg(row_to_json(e)) from (select " +
                  selectList(name, QString::fromUtf8(childAlias), inner, depth + 1) + " from " + child +
                  " where " + join + ") e), '[]'::json)";
        } else {
            // A subselect used as a value may return one row at most. That holds because a foreign
            // key must refer to a unique column; without a match the value is null.
            sql = "(select row_to_json(e) from (select " +
                  selectList(name, QString::fromUtf8(childAlias), inner, depth + 1) + " from " + child +
                  " where " + join + ") e)";
        }
        return sql + " as " + PgSession::quoteIdentifier(label);
    }
    throw noRelationship();
}

// `column=[not.]op.operand`.
QByteArray RestSqlBuilder::filter(const QString& name, const QString& expression,
                                  Parameters& parameters) const {
    QString rest = expression;
    const bool negated = rest.startsWith(QLatin1String("not."));
    if (negated) {
        rest = rest.mid(4);
    }
    // Only the first dot separates operator and operand, so `not.eq.1.5` is negated, with `eq` as
    // operator and `1.5` as operand.
    const qsizetype dot = rest.indexOf(u'.');
    if (dot < 0) {
        refuseRestSyntax(QStringLiteral("\"failed to parse filter (%1)\"").arg(expression));
    }
    return condition(name, negated, rest.left(dot), rest.mid(dot + 1), parameters);
}

// Shared by filter() and logicTree(), which have already removed the `not.` prefix and split off
// the operator. The column is looked up in the main table, so filters apply to its rows and not to
// embedded ones.
QByteArray RestSqlBuilder::condition(const QString& name, bool negated, const QString& op,
                                     const QString& operand, Parameters& parameters) const {
    const QByteArray target = "t0." + column(m_table, name);
    static const QMap<QString, QByteArray> comparisons{
        {QStringLiteral("eq"), "="},      {QStringLiteral("neq"), "<>"},     {QStringLiteral("gt"), ">"},
        {QStringLiteral("gte"), ">="},    {QStringLiteral("lt"), "<"},       {QStringLiteral("lte"), "<="},
        {QStringLiteral("like"), "like"}, {QStringLiteral("ilike"), "ilike"}};
    QByteArray sql;
    if (comparisons.contains(op)) {
        QString value = operand;
        // Covers both like and ilike. The asterisk is the wildcard of the query string and the
        // percent sign that of SQL: `ab*` is sent as `ab%`.
        if (op.endsWith(QLatin1String("like"))) {
            value.replace(u'*', u'%');
        }
        // The placeholder has no cast, so PostgreSQL types it from the column it is compared with.
        sql = target + ' ' + comparisons.value(op) + ' ' + parameters.add(value.toUtf8());
    } else if (op == u"in") {
        sql = target + " = any(" + parameters.add(arrayLiteral(operand)) + ')';
    } else if (op == u"ov") {
        // The array literal goes to the database as it stands, typed by the column.
        if (!operand.startsWith(u'{') || !operand.endsWith(u'}')) {
            refuseRestSyntax(QStringLiteral("\"failed to parse filter (ov.%1)\"").arg(operand));
        }
        sql = target + " && " + parameters.add(operand.toUtf8());
    } else if (op == u"is") {
        // The word after `is` is SQL syntax and cannot be a parameter, so it is taken from this
        // fixed list and not from the request.
        static const QMap<QString, QByteArray> states{{QStringLiteral("null"), "null"},
                                                      {QStringLiteral("true"), "true"},
                                                      {QStringLiteral("false"), "false"},
                                                      {QStringLiteral("unknown"), "unknown"}};
        const QString state = operand.toLower();
        if (!states.contains(state)) {
            refuseRestSyntax(QStringLiteral("\"failed to parse filter (is.%1)\"").arg(operand));
        }
        sql = target + " is " + states.value(state);
    } else {
        refuseRestSyntax(QStringLiteral("\"failed to parse filter (%1.%2)\"").arg(op, operand));
    }
    // The negation follows SQL's three-valued logic: for a null column `not (x = 5)` is null, so
    // `not.eq.5` leaves that row out.
    return negated ? "not (" + sql + ')' : sql;
}

// `or=(a.eq.1,and(b.ilike."x,y",not.c.is.null))`: the operands of a tree may be double-quoted, with
// backslash escapes, so that commas, dots and parentheses in them are data.
QByteArray RestSqlBuilder::logicTree(const QString& key, const QString& tree, Parameters& parameters) const {
    // `or=(a.eq.1,and(b.eq.2,c.is.null))` becomes `(t0."a" = $1 or (t0."b" = $2 and t0."c" is
    // null))`. The parentheses around the joined terms keep nested trees and a leading `not` from
    // regrouping them. An empty tree `()` is refused, since it has no term to join.
    const bool negated = key.startsWith(QLatin1String("not."));
    const QString joiner = negated ? key.mid(4) : key;
    if (!tree.startsWith(u'(') || !tree.endsWith(u')') || tree.size() < 3) {
        refuseRestSyntax(QStringLiteral("\"failed to parse logic tree (%1)\"").arg(tree));
    }
    QByteArrayList terms;
    for (const QString& item : splitTopLevel(tree.mid(1, tree.size() - 2))) {
        const qsizetype open = item.indexOf(u'(');
        const qsizetype dot = item.indexOf(u'.');
        const QString head = open < 0 ? QString() : item.left(open);
        // The text before the first parenthesis tells a nested tree from a condition. `a.in.(1,2)`
        // has the head `a.in.`, so it goes on as a condition.
        if (head == u"or" || head == u"and" || head == u"not.or" || head == u"not.and") {
            terms.append(logicTree(head, item.mid(open), parameters));
            continue;
        }
        if (dot < 0) {
            refuseRestSyntax(QStringLiteral("\"failed to parse logic tree (%1)\"").arg(tree));
        }
        QString rest = item.mid(dot + 1);
        const bool negatedTerm = rest.startsWith(QLatin1String("not."));
        if (negatedTerm) {
            rest = rest.mid(4);
        }
        const qsizetype opEnd = rest.indexOf(u'.');
        if (opEnd < 0) {
            refuseRestSyntax(QStringLiteral("\"failed to parse logic tree (%1)\"").arg(tree));
        }
        // Quotes are removed here and not in condition(), because in a plain filter they are part
        // of the value. An `in` list begins with a parenthesis, so it passes unchanged and
        // arrayLiteral() unquotes its items.
        terms.append(condition(item.left(dot), negatedTerm, rest.left(opEnd), unquoted(rest.mid(opEnd + 1)),
                               parameters));
    }
    const QByteArray joined = '(' + terms.join(joiner == u"or" ? " or " : " and ") + ')';
    return negated ? "not " + joined : joined;
}

QByteArray RestSqlBuilder::whereClause(Parameters& parameters) const {
    QByteArrayList conditions;
    // The map is walked in key order, which fixes the numbering of the placeholders whatever the
    // order in the request. Without a filter the clause is empty and the statement covers the
    // whole table.
    for (auto entry = m_query.cbegin(); entry != m_query.cend(); ++entry) {
        if (kRestLogicKeys.contains(entry.key())) {
            conditions.append(logicTree(entry.key(), entry.value(), parameters));
        } else if (!kRestReservedParameters.contains(entry.key())) {
            conditions.append(filter(entry.key(), entry.value(), parameters));
        }
    }
    return conditions.isEmpty() ? QByteArray() : " where " + conditions.join(" and ");
}

QByteArray RestSqlBuilder::orderClause() const {
    const QString order = m_query.value(QStringLiteral("order"));
    if (order.isEmpty()) {
        return {};
    }
    QByteArrayList terms;
    for (const QString& term : order.split(u',')) {
        // `name.desc.nullslast` becomes `t0."name" desc nulls last`. Modifiers are added in the
        // order written, and an empty term is refused by column() as an unknown column.
        const QStringList parts = term.split(u'.');
        QByteArray sql = "t0." + column(m_table, parts.first());
        for (qsizetype index = 1; index < parts.size(); ++index) {
            static const QMap<QString, QByteArray> modifiers{{QStringLiteral("asc"), " asc"},
                                                             {QStringLiteral("desc"), " desc"},
                                                             {QStringLiteral("nullsfirst"), " nulls first"},
                                                             {QStringLiteral("nullslast"), " nulls last"}};
            if (!modifiers.contains(parts[index])) {
                refuseRestSyntax(QStringLiteral("failed to parse order (%1)").arg(order));
            }
            sql += modifiers.value(parts[index]);
        }
        terms.append(sql);
    }
    return " order by " + terms.join(", ");
}

RestStatement RestSqlBuilder::read() const {
    Parameters parameters;
    QByteArray sql = "select row_to_json(r)::text from (select " +
                     selectList(m_table, QStringLiteral("t0"), m_query.value(QStringLiteral("select")), 0) +
                     " from " + qualifiedPublicTable(m_table) + " t0" + whereClause(parameters) +
                     orderClause();
    // Both bounds go inside the subselect, after the order clause, so they cut the sorted rows. An
    // empty value counts as no bound, and a negative number is refused because it does not parse
    // as unsigned.
    for (const char* bound : {"limit", "offset"}) {
        const QString value = m_query.value(QString::fromLatin1(bound));
        if (value.isEmpty()) {
            continue;
        }
        bool numeric = false;
        value.toUInt(&numeric);
        if (!numeric) {
            refuseRestSyntax(QStringLiteral("\"failed to parse %1 (%2)\"").arg(QLatin1String(bound), value));
        }
        sql += QByteArray(" ") + bound + ' ' + parameters.add(value.toUtf8()) + "::bigint";
    }
    return {sql + ") r", std::move(parameters.values)};
}

// Uses the same filters as read() but neither limit nor offset, so the result is the total from
// which a page is cut.
RestStatement RestSqlBuilder::count() const {
    Parameters parameters;
    const QByteArray where = whereClause(parameters);
    return {"select count(*) from " + qualifiedPublicTable(m_table) + " t0" + where,
            std::move(parameters.values)};
}

QByteArray RestSqlBuilder::returning(const QByteArray& change, bool representation) const {
    if (!representation) {
        return change;
    }
    // The changed rows come out of the `with` query under the alias t0 again, so the select list
    // of a read works on them unchanged; `change` must therefore name its target t0. PostgreSQL
    // runs both parts on one snapshot, so embedded subselects see the tables as they were before
    // the change.
    return "with w as (" + change + " returning t0.*) select row_to_json(r)::text from (select " +
           selectList(m_table, QStringLiteral("t0"), m_query.value(QStringLiteral("select")), 0) +
           " from w t0) r";
}

QStringList RestSqlBuilder::bodyColumns(const QByteArray& body, QByteArray& normalised,
                                        bool arrayAllowed) const {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    QJsonArray rows;
    if (document.isObject()) {
        rows.append(document.object());
    } else if (document.isArray() && arrayAllowed) {
        rows = document.array();
    } else {
        throw RestRequestError(400, QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"),
                               error.errorString());
    }
    // Collects the union of the keys over the rows: `[{"a":1},{"b":2}]` gives a and b.
    QStringList columns;
    for (const QJsonValue& row : rows) {
        if (!row.isObject()) {
            throw RestRequestError(400, QStringLiteral("PGRST102"),
                                   QStringLiteral("All object keys must match"));
        }
        for (const QString& key : row.toObject().keys()) {
            if (!columns.contains(key)) {
                // Called for its check alone: a key that is not a column of the table throws here,
                // so callers may quote the returned names without checking them again.
                column(m_table, key);
                columns.append(key);
            }
        }
    }
    // A single object stays an object, which update() needs for json_populate_record; insert()
    // wraps it in an array itself.
    normalised = document.isObject() ? QJsonDocument(document.object()).toJson(QJsonDocument::Compact)
                                     : QJsonDocument(rows).toJson(QJsonDocument::Compact);
    return columns;
}

RestStatement RestSqlBuilder::insert(const QByteArray& body, RestConflictResolution resolution,
                                     bool representation) const {
    Parameters parameters;
    QByteArray rowsJson;
    const QStringList columns = bodyColumns(body, rowsJson, true);
    if (!rowsJson.startsWith('[')) {
        rowsJson = '[' + rowsJson + ']';
    }
    QByteArrayList quoted;
    for (const QString& name : columns) {
        quoted.append(PgSession::quoteIdentifier(name));
    }
    const QByteArray list = quoted.join(", ");
    QByteArray sql = "insert into " + qualifiedPublicTable(m_table) + " as t0 ";
    // SQL has no empty column list, so a body without keys needs this separate form, which fills
    // the row with the table's defaults.
    if (columns.isEmpty()) {
        sql += "default values";
    } else {
        // Columns that no row mentions are left out of the list and get their defaults. A column
        // that only some rows mention is null in the others, because the record they are filled
        // from is null.
        sql += '(' + list + ") select " + list +
               " from json_populate_recordset(null::" + qualifiedPublicTable(m_table) + ", " +
               parameters.add(rowsJson) + "::json)";
    }
    if (resolution != RestConflictResolution::None) {
        QStringList target = m_catalogue.primaryKeys.value(m_table);
        // The columns named in the request replace the primary key as conflict target. They go
        // through column() below like other requested names.
        if (const QString onConflict = m_query.value(QStringLiteral("on_conflict")); !onConflict.isEmpty()) {
            target = onConflict.split(u',');
        }
        QByteArrayList targetSql;
        for (const QString& name : target) {
            targetSql.append(column(m_table, name));
        }
        QByteArrayList assignments;
        for (const QString& name : columns) {
            // The conflict columns already hold the same values in both rows, so they are not
            // assigned.
            if (!target.contains(name)) {
                const QByteArray quotedName = PgSession::quoteIdentifier(name);
                assignments.append(quotedName + " = excluded." + quotedName);
            }
        }
        sql += " on conflict (" + targetSql.join(", ") + ")";
        // `do update set` needs at least one assignment, so merging a body that has only conflict
        // columns falls back to `do nothing`. A row skipped that way is not among the returned
        // rows.
        sql += resolution == RestConflictResolution::MergeDuplicates && !assignments.isEmpty()
                   ? " do update set " + assignments.join(", ")
                   : QByteArray(" do nothing");
    }
    return {returning(sql, representation), std::move(parameters.values)};
}

RestStatement RestSqlBuilder::update(const QByteArray& body, bool representation) const {
    Parameters parameters;
    QByteArray rowJson;
    const QStringList columns = bodyColumns(body, rowJson, false);
    // An update without assignments is not valid SQL, so an empty object is refused before the
    // statement is built.
    if (columns.isEmpty()) {
        throw RestRequestError(400, QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"));
    }
    QByteArrayList assignments;
    for (const QString& name : columns) {
        const QByteArray quotedName = PgSession::quoteIdentifier(name);
        // The target column stands without t0 because PostgreSQL does not accept an alias there.
        // Only keys present in the body are assigned; a key with a JSON null sets the column to
        // null, while an absent key leaves it as it is.
        assignments.append(quotedName + " = body." + quotedName);
    }
    // The body takes $1 and the filters number on from $2.
    const QByteArray source = parameters.add(rowJson);
    const QByteArray sql = "update " + qualifiedPublicTable(m_table) + " as t0 set " +
                           assignments.join(", ") +
                           " from json_populate_record(null::" + qualifiedPublicTable(m_table) + ", " +
                           source + "::json) body" + whereClause(parameters);
    return {returning(sql, representation), std::move(parameters.values)};
}

RestStatement RestSqlBuilder::remove(bool representation) const {
    Parameters parameters;
    // The alias is needed by the filters and by the `returning t0.*` that returning() may append.
    const QByteArray sql =
        "delete from " + qualifiedPublicTable(m_table) + " as t0" + whereClause(parameters);
    return {returning(sql, representation), std::move(parameters.values)};
}
