#include "platform/boxstore/scoped_transaction.h"

#include "platform/boxstore/sqlite_database.h"

ScopedTransaction::ScopedTransaction(SqliteDatabase& database) : m_database(database) {
    m_database.execute(QStringLiteral("BEGIN IMMEDIATE"));
}

ScopedTransaction::~ScopedTransaction() {
    if (m_done) {
        return;
    }
    try {
        m_database.execute(QStringLiteral("ROLLBACK"));
    } catch (...) {
        // SQLite has already rolled back when the failure that brought us here ended the transaction.
    }
}

void ScopedTransaction::commit() {
    m_database.execute(QStringLiteral("COMMIT"));
    m_done = true;
}
