#pragma once

#include <QByteArray>
#include <QString>

#include <mutex>

#include <sys/types.h>

/// A PostgreSQL 15 server of this test process: initdb in a temporary folder, listening on a Unix
/// socket only, holding a template database with the double's prelude and backend/schema.sql.
/// The first call of `shared()` starts it; it stops when the process ends. When the process runs as
/// root, the server runs as the `postgres` user, since PostgreSQL refuses root.
class LocalPostgres {
public:
    static constexpr char kSuperuser[] = "postgres";
    /// The login role API requests run over; it may switch to `anon` and `authenticated`.
    static constexpr char kApiRole[] = "authenticator";

    /// The process's server, started on first use; throws std::runtime_error when it cannot start.
    static LocalPostgres& shared();

    ~LocalPostgres();
    LocalPostgres(const LocalPostgres&) = delete;
    LocalPostgres& operator=(const LocalPostgres&) = delete;

    /// A new database cloned from the template (prelude + schema); returns its name.
    QString createDatabase();
    /// Drops `database`, ending its connections.
    void dropDatabase(const QString& database);

    /// libpq connection string for `database` as `user`.
    QByteArray connectionString(const QString& database,
                                const QString& user = QString::fromLatin1(kSuperuser)) const;
    QString socketDirectory() const { return m_folder; }

private:
    LocalPostgres();
    void start();
    void stop();
    void createTemplate();

    QString m_folder;
    pid_t m_serverPid = -1;
    std::mutex m_mutex;
    int m_nextDatabase = 0;
};
