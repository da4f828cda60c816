#include "core/services/screen_context_service.h"

#include "core/binding/app_binding.h"
#include "core/helpers/console_print.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "platform/time/clock.h"

#include "engine/method_channel.h"

#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <stdexcept>

namespace {

constexpr std::chrono::milliseconds kPollInterval{2000};
constexpr char kOverlayChannel[] = "com.halvorix.overlay";
const char* const kOwnNames[] = {"halvor", "quillox", "halvora"};

std::optional<QByteArray> bytesOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QByteArray) {
        return value.toByteArray();
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QByteArray bytes;
        for (const QVariant& item : value.toList()) {
            bytes.append(static_cast<char>(item.toInt()));
        }
        return bytes;
    }
    return std::nullopt;
}

// A missing or null key gives `fallback`; any other kind than text is a fault of the reply.
QString textOf(const QVariantMap& map, const char* key, const QString& fallback = {}) {
    const QVariant value = map.value(QLatin1String(key));
    if (!value.isValid() || value.isNull()) {
        return fallback;
    }
    if (value.typeId() != QMetaType::QString) {
        throw std::invalid_argument(std::string("'") + key + "' is not a text");
    }
    return value.toString();
}

bool isOwnApp(const QString& name) {
    const QString lower = name.toLower();
    for (const char* own : kOwnNames) {
        if (lower.contains(QLatin1String(own))) {
            return true;
        }
    }
    return false;
}

}  // namespace

ScreenContextService::ScreenContextService(BinaryMessenger* messenger, Clock* clock, QObject* parent)
    : QObject(parent),
      m_channel(std::make_unique<MethodChannel>(QString::fromLatin1(kOverlayChannel),
                                                messenger ? *messenger : AppBinding::messenger())),
      m_clock(clock ? clock : &Clock::system()) {}

ScreenContextService::~ScreenContextService() = default;

void ScreenContextService::startMonitoringFocusedApp() {
    if (m_timer || m_disposed) {
        return;
    }
    schedulePoll();
}

void ScreenContextService::schedulePoll() {
    m_timer = m_clock->schedule(kPollInterval, [this] {
        schedulePoll();
        poll();
    });
}

void ScreenContextService::stopMonitoringFocusedApp() {
    m_timer.reset();
    m_lastFocusedApp.reset();
}

QCoro::Task<> ScreenContextService::poll() {
    QPointer self(this);
    try {
        const QVariant reply = co_await m_channel->invokeMethod(QStringLiteral("getFocusedAppInfo"));
        if (!self || reply.typeId() != QMetaType::QVariantMap) {
            co_return;
        }
        const QVariantMap map = reply.toMap();
        const QString appName = textOf(map, "appName");
        if (appName.isEmpty()) {
            co_return;
        }
        auto info = std::make_shared<const FocusedAppInfo>(
            FocusedAppInfo{appName, bytesOf(map.value(QStringLiteral("iconBytes")))});
        if (isOwnApp(appName)) {
            if (m_lastFocusedApp) {
                publish(m_lastFocusedApp);
            }
            co_return;
        }
        if (!m_lastFocusedApp || m_lastFocusedApp->appName != appName) {
            m_lastFocusedApp = info;
            publish(info);
        }
    } catch (...) {
        // A failed poll reports nothing; the next one tries again.
    }
}

void ScreenContextService::publish(std::shared_ptr<const FocusedAppInfo> info) {
    QMetaObject::invokeMethod(
        this,
        [this, info] {
            if (!m_disposed) {
                Q_EMIT focusedAppChanged(info);
            }
        },
        Qt::QueuedConnection);
}

QCoro::Task<std::optional<CurrentAppContext>> ScreenContextService::captureCurrentAppContext() {
    try {
        const QVariant reply = co_await m_channel->invokeMethod(QStringLiteral("captureAppContext"));
        if (reply.typeId() != QMetaType::QVariantMap) {
            consolePrint(QStringLiteral("⚠️ ScreenContextService: No context captured from native"));
            co_return std::nullopt;
        }
        const QVariantMap map = reply.toMap();
        CurrentAppContext context;
        context.appName = textOf(map, "appName");
        context.windowTitle = textOf(map, "windowTitle", context.appName);
        context.text = textOf(map, "text");
        if (context.text.trimmed().isEmpty()) {
            consolePrint(QStringLiteral(
                "⚠️ ScreenContextService: No text content captured, relying on screenshot/icon only"));
        }
        context.iconBytes = bytesOf(map.value(QStringLiteral("iconBytes")));
        context.screenshotBytes = bytesOf(map.value(QStringLiteral("screenshotBytes")));
        // The application's name and window title say what the user works on: debug level only.
        logDebug(
            QStringLiteral("✅ ScreenContextService: Captured context for %1 – %2 (%3 chars, screenshot: %4)")
                .arg(context.appName, context.windowTitle)
                .arg(context.text.size())
                .arg(context.screenshotBytes
                         ? QString::number(context.screenshotBytes->size()) + QStringLiteral(" bytes")
                         : QStringLiteral("none")));
        co_return context;
    } catch (...) {
        const QString error = exceptionText(std::current_exception());
        consolePrint(QStringLiteral("❌ ScreenContextService: Error capturing context: ") + error);
        logError(QStringLiteral("ScreenContextService: Error capturing context: ") + error);
        co_return std::nullopt;
    }
}

void ScreenContextService::dispose() {
    stopMonitoringFocusedApp();
    m_disposed = true;
}
