/*
 * Keeps one process-wide pointer to the backend client, which it does not own, and reads the
 * session's user and the prompt catalogue through it. setClient has to come first: client() and
 * fetchPrompts fail without a client, while currentUser answers with nothing.
 */
#include "data/services/supabase_service.h"

#include "core/exceptions/general_exception.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/json/json_read_error.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/backend_exception.h"

#include <QPointer>

#include <exception>

namespace {

QPointer<BackendClient>& processBackendClient() {
    // A QPointer turns null when the client is destroyed, so a client that is gone looks the same
    // as one never set instead of leaving a dangling pointer.
    static QPointer<BackendClient> client;
    return client;
}

}  // namespace

BackendClient& SupabaseService::client() {
    BackendClient* client = processBackendClient().data();
    if (!client) {
        throw GeneralException(QStringLiteral(
            "Supabase client not initialized. Make sure to call Supabase.initialize() first."));
    }
    return *client;
}

std::optional<BackendUser> SupabaseService::currentUser() {
    BackendClient* client = processBackendClient().data();
    if (!client || !client->currentSession()) {
        return std::nullopt;
    }
    return client->currentSession()->user;
}

QCoro::Task<QList<PromptModel>> SupabaseService::fetchPrompts() {
    try {
        // Inside the try on purpose: a missing client is logged and rethrown like a failed query.
        BackendQuery query = client().from(QStringLiteral("prompts"));
        query.select()
            .eq(QStringLiteral("for_devs"), false)
            .orderDescendingNullsLast(QStringLiteral("created_at"));
        const BackendResult<QJsonArray> rows = co_await query.execute();
        if (!rows.isOk()) {
            throw BackendException(rows.error());
        }
        QList<PromptModel> prompts;
        prompts.reserve(rows.value().size());
        for (const QJsonValue& row : rows.value()) {
            // One row that does not read must not empty the whole catalogue.
            try {
                // Only JsonReadError skips a row; another exception type leaves the loop and fails
                // the whole fetch.
                prompts.append(PromptModel::fromJson(row.toObject()));
            } catch (const JsonReadError&) {
                // Only a numeric id is logged, without decimals: 42.0 gives "42", a text or absent
                // id "unknown".
                const QJsonValue id = row.toObject().value(u"id");
                logWarning(
                    QStringLiteral("Skipping a prompt that cannot be read, id ") +
                    (id.isDouble() ? QString::number(qint64(id.toDouble())) : QStringLiteral("unknown")));
            }
        }
        co_return prompts;
    } catch (...) {
        logError(QStringLiteral("Error fetching prompts: ") + exceptionText(std::current_exception()));
        throw;
    }
}

void SupabaseService::setClient(BackendClient* client) {
    processBackendClient() = client;
}
