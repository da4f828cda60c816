/*
 * Follows one user's chat rows over a realtime channel and passes their changes on as signals.
 * subscribeToUserChats leaves an earlier channel, opens a new one with a listener for each table
 * and waits for the join; the listeners call handleSessionChange and handleMessageChange, which
 * share handleChatRowChange and emit until dispose() sets m_closed. After each wait the methods
 * check through a QPointer that the service still exists before touching its members. Leaving a
 * channel logs its failures, whereas a failed subscription is thrown to the caller.
 */
#include "core/services/cloud/chat_realtime_service.h"

#include "core/exceptions/supabase_chat_error.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/services/cloud/queued_chat_rows.h"
#include "core/services/performance/performance_monitoring_service.h"
#include "core/services/performance/realtime_memory_monitor.h"
#include "data/services/supabase_service.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/realtime_channel.h"
#include "platform/backend/realtime_client.h"

#include <exception>
#include <stdexcept>

namespace {

const QString kSessionsTable = QStringLiteral("chat_sessions");
const QString kMessagesTable = QStringLiteral("chat_messages");

// One change of a `kind` ("session" or "message") row: an insert or update is read into its record and
// published, a delete publishes the old row's id, anything else is logged. The server's row always
// wins; failures are logged and go no further. A row that cannot be read is named by its id alone, once
// (`unreadableIds` remembers it): its columns may hold what the user wrote.
template <typename Read, typename PublishUpdate, typename PublishDeletion>
void handleChatRowChange(const RealtimeChange& change, const QString& kind, QSet<QString>& unreadableIds,
                         Read read, PublishUpdate publishUpdate, PublishDeletion publishDeletion) {
    try {
        logDebug(QStringLiteral("Received chat %1 change: ").arg(kind) + change.eventType);
        if (change.eventType == u"INSERT" || change.eventType == u"UPDATE") {
            try {
                // Declared outside the reading block so that the record outlives it; a row that
                // cannot be read is thereby told apart from a failure while publishing.
                std::optional<decltype(read(change.newRecord))> record;
                try {
                    record.emplace(read(change.newRecord));
                } catch (...) {
                    // An id that is absent or no string reads as "", so such rows share one
                    // warning.
                    const QString id = change.newRecord.value(u"id").toString();
                    logDebug(QStringLiteral("Failed to resolve %1 conflict: ").arg(kind) +
                             exceptionText(std::current_exception()));
                    // The debug line above is written every time, the warning once per id: an
                    // unreadable row "7" that changes three times gives three debug lines and one
                    // warning.
                    if (!unreadableIds.contains(id)) {
                        unreadableIds.insert(id);
                        logWarning(
                            QStringLiteral("Failed to resolve %1 conflict: unreadable row ").arg(kind) + id);
                    }
                    return;
                }
                // arg() fills both markers with the kind, giving "Resolved session conflict for
                // session " before the id is appended.
                logDebug(QStringLiteral("Resolved %1 conflict for %1 ").arg(kind) + record->id +
                         QStringLiteral(" - processing update"));
                // If publishing throws, the handler below logs it, so the channel that delivered
                // the change does not see it.
                publishUpdate(*record);
                logDebug(QStringLiteral("Emitted chat %1 update for %1 ").arg(kind) + record->id);
            } catch (...) {
                logError(QStringLiteral("Failed to handle chat %1 upsert: ").arg(kind) +
                         exceptionText(std::current_exception()));
            }
        } else if (change.eventType == u"DELETE") {
            try {
                const QJsonValue id = change.oldRecord.value(u"id");
                // A delete without a usable id cannot be matched to a row, so nothing is
                // published.
                if (id.isString()) {
                    publishDeletion(id.toString());
                    logDebug(QStringLiteral("Emitted chat %1 deletion for %1 ").arg(kind) + id.toString());
                }
            } catch (...) {
                logError(QStringLiteral("Failed to handle chat %1 delete: ").arg(kind) +
                         exceptionText(std::current_exception()));
            }
        } else {
            logWarning(QStringLiteral("Unknown chat %1 event type: ").arg(kind) + change.eventType);
        }
    } catch (...) {
        logError(QStringLiteral("Failed to handle chat %1 change: ").arg(kind) +
                 exceptionText(std::current_exception()));
    }
}

}  // namespace

ChatRealtimeService::ChatRealtimeService(BackendClient* client, QObject* parent)
    : ChatRealtimeService(client, PerformanceMonitoringService::instance(), RealtimeMemoryMonitor::instance(),
                          parent) {}

ChatRealtimeService::ChatRealtimeService(BackendClient* client, PerformanceMonitoringService& monitor,
                                         RealtimeMemoryMonitor& memoryMonitor, QObject* parent)
    : QObject(parent), m_client(client), m_monitor(monitor) {
    memoryMonitor.startMonitoring();
}

ChatRealtimeService::~ChatRealtimeService() = default;

BackendClient& ChatRealtimeService::backend() const {
    // Asked again at each call: without an injected client, the shared one is fetched when it is
    // needed.
    return m_client != nullptr ? *m_client : SupabaseService::client();
}

QCoro::Task<> ChatRealtimeService::subscribeToUserChats(QString userId) {
    // The service may be destroyed while this coroutine waits, and its members with it; the
    // pointer then reads null.
    QPointer<ChatRealtimeService> self(this);
    const QString channelName = QLatin1String(kChannelPrefix) + userId;
    const QString operationId =
        m_monitor.startRealtimeOperation(channelName, {kSessionsTable, kMessagesTable}, userId);
    std::exception_ptr failure;
    try {
        logDebug(QStringLiteral("Subscribing to real-time updates for user ") + userId);
        // Failures to leave are logged inside unsubscribe() and do not stop the new subscription.
        // This must be done before m_userId is set, because it resets that field.
        QCoro::Task<> leavingEarlierChannel = unsubscribe();
        co_await std::move(leavingEarlierChannel);
        if (!self) {
            co_return;
        }
        m_userId = userId;
        RealtimeChannel* channel = backend().realtime().channel(channelName);
        // Stored before the join, so that a later unsubscribe() finds the channel even if joining
        // fails.
        m_channel = channel;
        // Limits both listeners to the user's rows; for user "42" the filter is "user_id=eq.42".
        const QString ownRows = QStringLiteral("user_id=eq.") + userId;
        // The listeners are in place before subscribe() and hold a guarded pointer, so a change
        // that arrives after the service is gone is ignored.
        channel->onPostgresChanges({QStringLiteral("*"), QStringLiteral("public"), kSessionsTable, ownRows},
                                   [self](const RealtimeChange& change) {
                                       if (self) {
                                           self->handleSessionChange(change);
                                       }
                                   });
        channel->onPostgresChanges({QStringLiteral("*"), QStringLiteral("public"), kMessagesTable, ownRows},
                                   [self](const RealtimeChange& change) {
                                       if (self) {
                                           self->handleMessageChange(change);
                                       }
                                   });
        // Later refusals and errors come here too; the channel joins again on its own.
        connect(channel, &RealtimeChannel::failed, this, [userId](const QString& reason) {
            logError(QStringLiteral("Real-time updates for user ") + userId + QStringLiteral(" failed: ") +
                     reason);
        });
        channel->subscribe();
        QCoro::Task<bool> joining = channel->waitForJoin();
        const bool joined = co_await std::move(joining);
        if (!self) {
            co_return;
        }
        // A refusal is thrown into the handler below, so it takes the same path as any other
        // failure.
        if (!joined) {
            throw std::runtime_error("the server did not accept the subscription");
        }
        m_subscribed = true;
        m_monitor.completeRealtimeOperation(operationId, true, std::nullopt, 2);
        logInfo(QStringLiteral("Successfully subscribed to real-time updates for user ") + userId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString error = exceptionText(failure);
        logError(QStringLiteral("Failed to subscribe to real-time updates for user ") + userId +
                 QStringLiteral(": ") + error);
        // m_monitor is a member too, so it is left alone once the service is gone; the caller
        // still gets the NetworkError.
        if (self) {
            m_monitor.completeRealtimeOperation(operationId, false, error);
        }
        throw NetworkError(QStringLiteral("Failed to subscribe to real-time updates"),
                           QStringLiteral("REALTIME_SUBSCRIPTION_FAILED"), failure);
    }
}

QCoro::Task<> ChatRealtimeService::unsubscribe() {
    // Tests the channel, not m_subscribed, so a channel whose join never succeeded is left as
    // well.
    if (!m_channel) {
        co_return;
    }
    QPointer<ChatRealtimeService> self(this);
    try {
        logDebug(QStringLiteral("Unsubscribing from real-time updates"));
        const QPointer<RealtimeChannel> channel = m_channel;
        QCoro::Task<> leaving = channel->unsubscribe();
        co_await std::move(leaving);
        if (!self) {
            co_return;
        }
        // Another subscription may have stored its own channel during the wait; its state must not
        // be wiped. If the old channel was merely deleted meanwhile, both pointers read null and
        // the state is still cleared.
        if (m_channel == channel) {
            m_channel.clear();
            m_subscribed = false;
            m_userId.reset();
        }
        logInfo(QStringLiteral("Successfully unsubscribed from real-time updates"));
    } catch (...) {
        logError(QStringLiteral("Failed to unsubscribe from real-time updates: ") +
                 exceptionText(std::current_exception()));
    }
}

QCoro::Task<> ChatRealtimeService::dispose() {
    QPointer<ChatRealtimeService> self(this);
    try {
        logDebug(QStringLiteral("Disposing ChatRealtimeService"));
        QCoro::Task<> leaving = unsubscribe();
        co_await std::move(leaving);
        if (!self) {
            co_return;
        }
        // Set after leaving, so changes that arrive during the wait are still emitted; from here
        // on the handlers emit nothing.
        m_closed = true;
        logInfo(QStringLiteral("ChatRealtimeService disposed successfully"));
    } catch (...) {
        logError(QStringLiteral("Failed to dispose ChatRealtimeService: ") +
                 exceptionText(std::current_exception()));
    }
}

void ChatRealtimeService::handleSessionChange(const RealtimeChange& change) {
    // Sessions and messages keep separate sets of unreadable ids, so a warning for one does not
    // silence the other.
    handleChatRowChange(
        change, QStringLiteral("session"), m_unreadableSessionIds, &QueuedChatRows::sessionFromRow,
        [this](const ChatSessionModel& session) {
            if (!m_closed) {
                Q_EMIT sessionUpdates(session);
            }
        },
        [this](const QString& id) {
            if (!m_closed) {
                Q_EMIT sessionDeleted(id);
            }
        });
}

void ChatRealtimeService::handleMessageChange(const RealtimeChange& change) {
    handleChatRowChange(
        change, QStringLiteral("message"), m_unreadableMessageIds, &QueuedChatRows::messageFromRow,
        [this](const UnifiedChatMessageModel& message) {
            // After a failed leave the channel may still deliver; the flag keeps such late changes
            // from being emitted.
            if (!m_closed) {
                Q_EMIT messageUpdates(message);
            }
        },
        [this](const QString& id) {
            if (!m_closed) {
                Q_EMIT messageDeleted(id);
            }
        });
}
