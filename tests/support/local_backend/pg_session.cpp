/*
 * Wraps one libpq connection and turns its failures into PgError. The constructor connects or
 * throws, and execute() and query() pass their results through checkedResult(), so a caller gets
 * either a finished statement or an exception. PgRows owns the rows that query() returns and can
 * outlive the next statement. Notifications take a separate path: the caller watches
 * socketDescriptor() and collects them with takeNotifications().
 */
#include "support/local_backend/pg_session.h"

#include <libpq-fe.h>

namespace {

constexpr unsigned kByteaTypeOid = 17;

// The schema's "does not exist, skipping" notices and the like are no news to a test.
void ignorePgNotice(void*, const char*) {}

// Prefers the fields of the result and falls back to the connection's message when the result is
// null or has no primary message. An error without an SQLSTATE is reported as 08006, the code a
// failed connect uses.
[[noreturn]] void throwResultError(const PGresult* result, PGconn* connection) {
    const auto field = [result](int code) {
        const char* value = result != nullptr ? PQresultErrorField(result, code) : nullptr;
        return value != nullptr ? QString::fromUtf8(value) : QString();
    };
    QString message = field(PG_DIAG_MESSAGE_PRIMARY);
    if (message.isEmpty()) {
        message = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
    }
    QString state = field(PG_DIAG_SQLSTATE);
    throw PgError(state.isEmpty() ? QStringLiteral("08006") : state, message, field(PG_DIAG_MESSAGE_DETAIL),
                  field(PG_DIAG_MESSAGE_HINT));
}

PGresult* checkedResult(PGresult* result, PGconn* connection) {
    const ExecStatusType status = result != nullptr ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        return result;
    }
    // The result is freed while the exception unwinds, after throwResultError() has copied its
    // fields.
    const std::unique_ptr<PGresult, decltype(&PQclear)> owned(result, &PQclear);
    throwResultError(result, connection);
}

}  // namespace

// The base class is initialised before the members, so both strings are read here before they are
// moved from.
PgError::PgError(QString sqlState, QString message, QString detail, QString hint)
    : std::runtime_error((sqlState + QStringLiteral(": ") + message).toStdString()),
      sqlState(std::move(sqlState)),
      message(std::move(message)),
      detail(std::move(detail)),
      hint(std::move(hint)) {}

// Copies of a PgRows share one result, and the last copy clears it.
PgRows::PgRows(pg_result* result) : m_result(result, &PQclear) {}

int PgRows::count() const {
    return PQntuples(m_result.get());
}

std::optional<QByteArray> PgRows::value(int row, int column) const {
    if (PQgetisnull(m_result.get(), row, column)) {
        return std::nullopt;
    }
    return QByteArray(PQgetvalue(m_result.get(), row, column), PQgetlength(m_result.get(), row, column));
}

PgSession::PgSession(const QByteArray& connectionString)
    : m_connection(PQconnectdb(connectionString.constData())) {
    if (PQstatus(m_connection) != CONNECTION_OK) {
        const QString reason = QString::fromUtf8(PQerrorMessage(m_connection)).trimmed();
        // The destructor does not run when a constructor throws, so the connection is closed here,
        // after its message was copied.
        PQfinish(m_connection);
        m_connection = nullptr;
        throw PgError(QStringLiteral("08006"), reason, QString(), QString());
    }
    PQsetNoticeProcessor(m_connection, &ignorePgNotice, nullptr);
}

PgSession::~PgSession() {
    if (m_connection != nullptr) {
        PQfinish(m_connection);
    }
}

void PgSession::execute(const QByteArray& sql) {
    PQclear(checkedResult(PQexec(m_connection, sql.constData()), m_connection));
}

PgRows PgSession::query(const QByteArray& sql, const std::vector<std::optional<QByteArray>>& parameters,
                        int byteaParameter) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    std::vector<Oid> types;
    for (std::size_t index = 0; index < parameters.size(); ++index) {
        const std::optional<QByteArray>& parameter = parameters[index];
        const bool binary = static_cast<int>(index) == byteaParameter;
        // These pointers refer to the caller's arrays, which stay alive for the whole call. A null
        // pointer is how libpq marks an SQL null.
        values.push_back(parameter ? parameter->constData() : nullptr);
        lengths.push_back(parameter ? static_cast<int>(parameter->size()) : 0);
        formats.push_back(binary ? 1 : 0);
        // Type 0 leaves the server to infer the type from the context of the placeholder.
        types.push_back(binary ? kByteaTypeOid : 0);
    }
    PGresult* result = PQexecParams(m_connection, sql.constData(), static_cast<int>(parameters.size()),
                                    types.data(), values.data(), lengths.data(), formats.data(), 0);
    return PgRows(checkedResult(result, m_connection));
}

bool PgSession::isIdle() const {
    return PQstatus(m_connection) == CONNECTION_OK && PQtransactionStatus(m_connection) == PQTRANS_IDLE;
}

int PgSession::socketDescriptor() const {
    return PQsocket(m_connection);
}

std::vector<PgNotification> PgSession::takeNotifications() {
    std::vector<PgNotification> notifications;
    // PQnotifies() hands out only what was already read, so the socket has to be read first.
    if (PQconsumeInput(m_connection) == 0) {
        return notifications;
    }
    while (PGnotify* notify = PQnotifies(m_connection)) {
        notifications.push_back({QString::fromUtf8(notify->relname), QByteArray(notify->extra)});
        PQfreemem(notify);
    }
    return notifications;
}

QByteArray PgSession::quoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return (u'"' + quoted + u'"').toUtf8();
}
