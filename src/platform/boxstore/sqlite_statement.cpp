/*
 * Binds values to a prepared statement, steps it and copies out the columns of the current row;
 * failures of binding and stepping are thrown by SqliteDatabase::check. Bind first, then call
 * step(), and read columns only while the last step() returned true.
 */
#include "platform/boxstore/sqlite_statement.h"

#include "platform/boxstore/sqlite_database.h"

#include <sqlite3.h>

SqliteStatement::~SqliteStatement() {
    if (m_statement) {
        sqlite3_finalize(m_statement);
    }
}

// The source is left with null, so the statement is finalised once.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_database(other.m_database), m_statement(std::exchange(other.m_statement, nullptr)) {}

SqliteStatement& SqliteStatement::bind(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // `utf8` dies on return, so SQLITE_TRANSIENT makes SQLite take its own copy.
    m_database->check(
        sqlite3_bind_text64(m_statement, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                            SQLITE_TRANSIENT, SQLITE_UTF8),
        "bind text");
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const QByteArray& blob) {
    // A null pointer would bind NULL; an empty blob stays a blob.
    static const char kEmpty = 0;
    const char* data = blob.isEmpty() ? &kEmpty : blob.constData();
    m_database->check(sqlite3_bind_blob64(m_statement, index, data, static_cast<sqlite3_uint64>(blob.size()),
                                          SQLITE_TRANSIENT),
                      "bind blob");
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, qint64 number) {
    m_database->check(sqlite3_bind_int64(m_statement, index, number), "bind integer");
    return *this;
}

bool SqliteStatement::step() {
    const int code = sqlite3_step(m_statement);
    m_database->check(code, "step");
    // Errors have thrown by now, so false means the end.
    return code == SQLITE_ROW;
}

void SqliteStatement::run() {
    while (step()) {
    }
}

QByteArray SqliteStatement::blobColumn(int column) const {
    // The pointer is fetched before the size, since fetching can convert the value. NULL and an
    // empty blob both give a null QByteArray; isNullColumn() tells them apart.
    const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return data ? QByteArray(data, size) : QByteArray();
}

QString SqliteStatement::textColumn(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return data ? QString::fromUtf8(data, size) : QString();
}

qint64 SqliteStatement::integerColumn(int column) const {
    // NULL reads as 0.
    return sqlite3_column_int64(m_statement, column);
}

bool SqliteStatement::isNullColumn(int column) const {
    // Ask before reading the column otherwise, as a conversion can change the type reported.
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}
