#pragma once

#include "core/exceptions/general_exception.h"
#include "data/services/open_router_service.h"
#include "platform/config/app_config.h"

#include "support/await_task.h"
#include "support/local_gateway.h"

#include <QProcessEnvironment>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <optional>

namespace gateway_test {

// Settings as the app makes them from its configuration, pointed at `baseUrl` with `apiKey`.
inline OpenRouterServiceSettings settingsFor(const QUrl& baseUrl, const QString& apiKey) {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QUILLOX_GATEWAY_URL"), baseUrl.toString());
    environment.insert(QStringLiteral("QUILLOX_GATEWAY_API_KEY"), apiKey);
    return OpenRouterServiceSettings::fromConfig(AppConfig::load(environment, QString()));
}

inline OpenRouterServiceSettings settingsFor(const LocalGateway& gateway) {
    return settingsFor(gateway.baseUrl(), gateway.apiKey());
}

// A port on 127.0.0.1 that nothing listens on (it was free a moment ago).
inline int closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

inline OpenRouterMessageModel user(const QString& text) {
    return OpenRouterMessageModel::fromText(OpenRouterMessageRoleEnum::user, text);
}

// The message of the GeneralException that `task` ends with; nothing when it succeeds.
template <typename T>
std::optional<QString> failureOf(QCoro::Task<T> task) {
    try {
        awaitTask(std::move(task));
    } catch (const GeneralException& exception) {
        EXPECT_EQ(QString::fromUtf8(exception.what()), QLatin1String("Exception: ") + exception.message());
        return exception.message();
    }
    return std::nullopt;
}

}  // namespace gateway_test
