#pragma once

#include "platform/desktop/ax_element.h"
#include "platform/desktop/x11_workspace.h"
#include "support/desktop_wait.h"
#include "support/x11_activation.h"

#include <QProcess>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <optional>

/// Activates the window and waits until the workspace has reported its application's activation. The
/// request is repeated: the window manager drops one that comes while it is still taking the window on.
inline bool activateWindow(std::uint32_t windowId) {
    X11Workspace& workspace = X11Workspace::shared();
    const std::optional<qint32> pid = workspace.windowPid(windowId);
    int polls = 0;
    return QTest::qWaitFor(
        [&] {
            if (polls++ % 20 == 0) {
                requestX11Activation(windowId);
            }
            return workspace.activeWindow() == windowId && workspace.reportedFrontmostPid() == pid;
        },
        kDesktopWaitMs);
}

/// Another application on the test desktop: the a11y_peer program showing the windows its arguments
/// describe. Construction waits until the window manager lists every one of them and, unless the peer
/// keeps accessibility off, until its AT-SPI tree answers; destruction quits it.
class PeerApp {
public:
    explicit PeerApp(const QStringList& arguments) {
        m_process.setProgram(QStringLiteral(QUILLOX_A11Y_PEER_PATH));
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(kDesktopWaitMs) ||
            !readReply(QStringLiteral("ready "), kDesktopWaitMs)) {
            return;
        }
        const QStringList shownWindows = m_lastReply.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(1);
        if (shownWindows.isEmpty()) {
            return;
        }
        m_windowId = static_cast<std::uint32_t>(shownWindows.first().toULongLong());
        // The window manager takes each window on in turn; one still unlisted would be taken on, and
        // perhaps activated, in the middle of the test.
        X11Workspace& workspace = X11Workspace::shared();
        m_ready = QTest::qWaitFor(
            [&] {
                const QList<X11Workspace::WindowId> clients = workspace.clientList();
                const QList<X11Workspace::WindowId> stacking = workspace.stackingOrder();
                return std::all_of(shownWindows.cbegin(), shownWindows.cend(), [&](const QString& id) {
                    const auto window = static_cast<X11Workspace::WindowId>(id.toULongLong());
                    return clients.contains(window) && stacking.contains(window) &&
                           workspace.windowPid(window) == pid();
                });
            },
            kDesktopWaitMs);
        if (m_ready && !arguments.contains(QStringLiteral("--accessibility-off"))) {
            m_ready = QTest::qWaitFor(
                [&] {
                    return !window()
                                .attribute(QString::fromLatin1(AxAttribute::kChildren))
                                .value<QList<AxElement>>()
                                .isEmpty();
                },
                kDesktopWaitMs);
        }
    }
    ~PeerApp() { quit(); }
    PeerApp(const PeerApp&) = delete;
    PeerApp& operator=(const PeerApp&) = delete;

    /// True once the windows are listed and the main window's tree (if any) answers.
    bool ready() const { return m_ready; }
    qint32 pid() const { return static_cast<qint32>(m_process.processId()); }
    std::uint32_t windowId() const { return m_windowId; }
    AxElement window() const { return AxElement::window(m_windowId); }
    /// The first text field of the main window, depth first.
    std::optional<AxElement> textField() const { return firstTextField(window()); }

    /// Sends one command line and waits until the peer has carried it out.
    bool send(const QString& command) {
        m_process.write(command.toUtf8() + '\n');
        return readReply(QStringLiteral("done ") + command.section(QLatin1Char(' '), 0, 0), kDesktopWaitMs);
    }
    /// Quits the peer and waits until its process has ended.
    void quit() {
        if (m_process.state() == QProcess::NotRunning) {
            return;
        }
        m_process.write("quit\n");
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

private:
    static std::optional<AxElement> firstTextField(const AxElement& root) {
        for (const AxElement& child :
             root.attribute(QString::fromLatin1(AxAttribute::kChildren)).value<QList<AxElement>>()) {
            if (child.attribute(QString::fromLatin1(AxAttribute::kRole)).toString() == u"AXTextField") {
                return child;
            }
            if (auto found = firstTextField(child)) {
                return found;
            }
        }
        return std::nullopt;
    }

    bool readReply(const QString& prefix, int timeoutMs) {
        return QTest::qWaitFor(
            [&] {
                while (m_process.canReadLine()) {
                    m_lastReply = QString::fromUtf8(m_process.readLine()).trimmed();
                    if (m_lastReply.startsWith(prefix)) {
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
    }

    QProcess m_process;
    QString m_lastReply;
    std::uint32_t m_windowId = 0;
    bool m_ready = false;
};
