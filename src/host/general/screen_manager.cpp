/*
 * Turns Qt's separate screen signals into one callback that receives the full current screen list.
 * Application signals cover screens coming, going and changing rank, while each screen's own
 * signals cover its geometry. Every connection is kept in m_connections so that stopping can undo
 * them all, and m_monitoring keeps a second start from doubling them.
 */
#include "host/general/screen_manager.h"

#include "host/general/host_log.h"

#include <QGuiApplication>
#include <QScreen>

ScreenManager::ScreenManager(QObject* parent) : QObject(parent) {}

ScreenManager::~ScreenManager() {
    stopMonitoring();
}

void ScreenManager::startMonitoring() {
    if (m_monitoring) {
        HostLog::line(QStringLiteral("⚠️ ScreenManager: Already monitoring screen changes"));
        return;
    }
    m_monitoring = true;
    auto* application = qGuiApp;
    // A screen plugged in later needs its own geometry connections, made before the change is
    // reported.
    m_connections.append(connect(application, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watchScreen(screen);
        handleScreenChange();
    }));
    m_connections.append(
        connect(application, &QGuiApplication::screenRemoved, this, &ScreenManager::handleScreenChange));
    m_connections.append(connect(application, &QGuiApplication::primaryScreenChanged, this,
                                 &ScreenManager::handleScreenChange));
    // Screens already present emit no screenAdded, so they are hooked up here.
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        watchScreen(screen);
    }
    HostLog::line(QStringLiteral("✅ ScreenManager: Started monitoring screen changes"));
}

void ScreenManager::watchScreen(QScreen* screen) {
    // One change can move both the full and the available geometry, so the callback may run twice
    // for it and should tolerate repeats.
    m_connections.append(
        connect(screen, &QScreen::geometryChanged, this, &ScreenManager::handleScreenChange));
    m_connections.append(
        connect(screen, &QScreen::availableGeometryChanged, this, &ScreenManager::handleScreenChange));
}

void ScreenManager::stopMonitoring() {
    if (!m_monitoring) {
        return;
    }
    for (const QMetaObject::Connection& connection : std::as_const(m_connections)) {
        disconnect(connection);
    }
    m_connections.clear();
    m_monitoring = false;
    HostLog::line(QStringLiteral("✅ ScreenManager: Stopped monitoring screen changes"));
}

void ScreenManager::handleScreenChange() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    HostLog::line(QStringLiteral("📱 Screen configuration changed. Active screens: %1").arg(screens.size()));
    if (m_onScreenChange) {
        m_onScreenChange(screens);
    }
}
