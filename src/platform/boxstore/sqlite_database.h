#pragma once

#include "platform/boxstore/sqlite_statement.h"

#include <QString>

struct sqlite3;

/// One open SQLite connection. Failures throw BoxError: a file that is no database or a damaged one is
/// `corrupt`, everything else `io`.
class SqliteDatabase {
public:
    /// Opens or creates the file at `path`.
    explicit SqliteDatabase(const QString& path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    /// Runs one or more statements that return no rows worth keeping.
    void execute(const QString& sql);
    SqliteStatement prepare(const char* sql);
    /// Throws for `code` unless it is SQLITE_OK, SQLITE_ROW or SQLITE_DONE.
    void check(int code, const char* what) const;

    const QString& path() const { return m_path; }

private:
    QString m_path;
    sqlite3* m_handle = nullptr;
};
