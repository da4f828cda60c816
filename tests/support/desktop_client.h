#pragma once

#include "platform/desktop/x11_workspace.h"
#include "support/desktop_wait.h"

#include <QProcess>
#include <QStringList>
#include <QTest>

#include <cstdint>

/// A program of another toolkit on the test desktop, such as xterm or the GTK peer. Construction waits
/// until the window manager lists a window of its process; destruction ends it.
class DesktopClient {
public:
    DesktopClient(const QString& program, const QStringList& arguments) {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(kDesktopWaitMs)) {
            return;
        }
        X11Workspace& workspace = X11Workspace::shared();
        m_ready = QTest::qWaitFor(
            [&] {
                for (const X11Workspace::WindowId window : workspace.clientList()) {
                    if (workspace.windowPid(window) == pid() && workspace.stackingOrder().contains(window)) {
                        m_windowId = window;
                    }
                }
                return m_windowId != 0;
            },
            kDesktopWaitMs);
    }
    ~DesktopClient() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    DesktopClient(const DesktopClient&) = delete;
    DesktopClient& operator=(const DesktopClient&) = delete;

    bool ready() const { return m_ready; }
    qint32 pid() const { return static_cast<qint32>(m_process.processId()); }
    std::uint32_t windowId() const { return m_windowId; }
    /// Waits until the program has printed a line that starts with `prefix`.
    bool waitForLine(const QString& prefix) {
        return QTest::qWaitFor(
            [&] {
                while (m_process.canReadLine()) {
                    if (QString::fromUtf8(m_process.readLine()).startsWith(prefix)) {
                        return true;
                    }
                }
                return false;
            },
            kDesktopWaitMs);
    }

private:
    QProcess m_process;
    std::uint32_t m_windowId = 0;
    bool m_ready = false;
};
