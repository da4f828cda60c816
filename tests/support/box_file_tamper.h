#pragma once

#include <QString>

#include <gtest/gtest.h>
#include <sqlite3.h>

/// Runs `sql` on the box file at `path` behind the store's back, as damage or another program would.
/// The test links SQLite itself.
inline void tamperWithBoxFile(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}
