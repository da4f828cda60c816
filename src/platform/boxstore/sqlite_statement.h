#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3_stmt;
class SqliteDatabase;

/// One prepared statement; parameters count from 1, columns from 0.
class SqliteStatement {
public:
    SqliteStatement(SqliteDatabase& database, sqlite3_stmt* statement)
        : m_database(&database), m_statement(statement) {}
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&&) = delete;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& bind(int index, const QString& text);
    SqliteStatement& bind(int index, const QByteArray& blob);
    SqliteStatement& bind(int index, qint64 number);
    /// Whether a row came; false when the statement is done.
    bool step();
    /// Runs a statement that returns no rows.
    void run();

    QByteArray blobColumn(int column) const;
    QString textColumn(int column) const;
    qint64 integerColumn(int column) const;
    bool isNullColumn(int column) const;

private:
    SqliteDatabase* m_database;
    sqlite3_stmt* m_statement;
};
