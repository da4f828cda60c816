#pragma once

class SqliteDatabase;

/// BEGIN IMMEDIATE on construction; rolls back on destruction unless commit() ran.
class ScopedTransaction {
public:
    explicit ScopedTransaction(SqliteDatabase& database);
    ~ScopedTransaction();
    ScopedTransaction(const ScopedTransaction&) = delete;
    ScopedTransaction& operator=(const ScopedTransaction&) = delete;

    void commit();

private:
    SqliteDatabase& m_database;
    bool m_done = false;
};
