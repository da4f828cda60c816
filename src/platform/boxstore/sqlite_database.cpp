/*
 * Wraps one SQLite connection and turns SQLite's result codes into BoxError. The constructor opens
 * the file, execute() runs plain SQL at once, and prepare() hands out a SqliteStatement that
 * reports back through check(). That statement holds a pointer to this object, so the database
 * must outlive it.
 */
#include "platform/boxstore/sqlite_database.h"

#include "platform/boxstore/box_error.h"

#include <sqlite3.h>

namespace {

constexpr int kBusyTimeoutMs = 2000;

// Extended codes keep their primary code in the low byte, so the mask sorts them too: 267 (11 +
// 256) becomes 11, SQLITE_CORRUPT.
BoxError::Kind kindOf(int code) {
    switch (code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return BoxError::Kind::corrupt;
        case SQLITE_FULL:
            return BoxError::Kind::full;
        default:
            return BoxError::Kind::io;
    }
}

}  // namespace

SqliteDatabase::SqliteDatabase(const QString& path) : m_path(path) {
    const int code =
        sqlite3_open_v2(path.toUtf8().constData(), &m_handle,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        // SQLite may hand out a handle even when opening fails. It carries the message and must
        // still be closed, so the text is copied first.
        const QString message =
            m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle)) : QStringLiteral("out of memory");
        sqlite3_close_v2(m_handle);
        m_handle = nullptr;
        throw BoxError(kindOf(code), QStringLiteral("%1 cannot be opened: %2").arg(path, message));
    }
    sqlite3_extended_result_codes(m_handle, 1);
    sqlite3_busy_timeout(m_handle, kBusyTimeoutMs);
}

SqliteDatabase::~SqliteDatabase() {
    // Statements are finalised by their owners first; close_v2 waits for any that are not.
    sqlite3_close_v2(m_handle);
}

// Call this straight after the failing call, because sqlite3_errmsg describes the connection's
// latest one.
void SqliteDatabase::check(int code, const char* what) const {
    if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE) {
        return;
    }
    throw BoxError(kindOf(code),
                   QStringLiteral("%1: %2 failed: %3 (%4)")
                       .arg(m_path, QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(m_handle)))
                       .arg(code));
}

void SqliteDatabase::execute(const QString& sql) {
    char* error = nullptr;
    const int code = sqlite3_exec(m_handle, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (code != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(code));
        sqlite3_free(error);
        throw BoxError(kindOf(code), QStringLiteral("%1: %2 (%3)").arg(m_path, message).arg(code));
    }
}

SqliteStatement SqliteDatabase::prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    // -1 reads `sql` up to its terminating zero. A failure throws before a SqliteStatement exists.
    check(sqlite3_prepare_v2(m_handle, sql, -1, &statement, nullptr), "prepare");
    return SqliteStatement(*this, statement);
}
