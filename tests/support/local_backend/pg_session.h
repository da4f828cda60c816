#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

struct pg_conn;
struct pg_result;

/// A statement PostgreSQL refused, with the fields of its error report.
class PgError : public std::runtime_error {
public:
    PgError(QString sqlState, QString message, QString detail, QString hint);

    QString sqlState;
    QString message;
    QString detail;
    QString hint;
};

/// The rows of one statement; every value as text, null as std::nullopt.
class PgRows {
public:
    explicit PgRows(pg_result* result);

    int count() const;
    std::optional<QByteArray> value(int row, int column) const;
    /// The value, or an empty array for null.
    QByteArray text(int row, int column) const { return value(row, column).value_or(QByteArray()); }

private:
    std::shared_ptr<pg_result> m_result;
};

/// A NOTIFY the connection received.
struct PgNotification {
    QString channel;
    QByteArray payload;
};

/// One libpq connection; statements with parameters are sent as $n parameters only.
class PgSession {
public:
    /// Connects; throws PgError (SQLSTATE 08006) when it cannot.
    explicit PgSession(const QByteArray& connectionString);
    ~PgSession();
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    /// Runs one or more statements without parameters.
    void execute(const QByteArray& sql);
    /// Runs one statement; a parameter that is std::nullopt goes as null. The parameter at
    /// `byteaParameter` (0-based) goes as raw bytea bytes.
    PgRows query(const QByteArray& sql, const std::vector<std::optional<QByteArray>>& parameters = {},
                 int byteaParameter = -1);

    /// True when the connection is usable and not inside a transaction.
    bool isIdle() const;

    /// The connection's socket, for watching it for notifications.
    int socketDescriptor() const;
    /// Reads what the server sent and returns the notifications received so far (after LISTEN).
    std::vector<PgNotification> takeNotifications();

    /// `name` as a quoted SQL identifier.
    static QByteArray quoteIdentifier(const QString& name);

private:
    pg_conn* m_connection = nullptr;
};
