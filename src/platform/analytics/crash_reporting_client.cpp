/*
 * Posts error records through a transport that is a child object, and so is deleted together with
 * the client.
 */
#include "platform/analytics/crash_reporting_client.h"

#include <QJsonArray>

CrashReportingClient::CrashReportingClient(AnalyticsEndpoint endpoint, QObject* parent)
    : QObject(parent), m_transport(new AnalyticsTransport(std::move(endpoint), this)) {}

bool CrashReportingClient::recordError(const CrashReport& report) {
    // A record that arrives while collection is off is dropped, not held until collection is
    // switched on again.
    if (!m_collectionEnabled) {
        return false;
    }
    return m_transport->post(QStringLiteral("/errors"),
                             {{QStringLiteral("reason"), report.reason},
                              {QStringLiteral("error"), report.error},
                              {QStringLiteral("stack_trace"), report.stackTrace},
                              {QStringLiteral("information"), QJsonArray::fromStringList(report.information)},
                              {QStringLiteral("fatal"), report.fatal}});
}
