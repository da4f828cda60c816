#include "platform/desktop/xdg_url_launcher.h"

#include <QCoroProcess>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <chrono>

namespace {

// xdg-mime only reads a few small files; a query that hangs longer is treated as no handler.
constexpr std::chrono::milliseconds kQueryTimeout{5000};

// A text starting with '-' would reach the tools as an option rather than an address.
bool isLaunchable(const QUrl& url) {
    return url.isValid() && !url.isRelative() && !url.toString(QUrl::FullyEncoded).startsWith(u'-');
}

}  // namespace

QCoro::Task<bool> XdgUrlLauncher::canLaunch(const QUrl& url) {
    if (!isLaunchable(url)) {
        co_return false;
    }
    if (url.isLocalFile()) {
        co_return QFileInfo::exists(url.toLocalFile());
    }
    const QStringList arguments = {QStringLiteral("query"), QStringLiteral("default"),
                                   QStringLiteral("x-scheme-handler/") + url.scheme()};
    // Looked up first: QCoro's start() notices a program that cannot run only when its time-out ends.
    const QString program = QStandardPaths::findExecutable(m_mimeQueryProgram);
    if (program.isEmpty()) {
        co_return false;
    }
    QProcess process;
    if (!co_await qCoro(process).start(program, arguments, QIODevice::ReadOnly, kQueryTimeout)) {
        co_return false;
    }
    if (!co_await qCoro(process).waitForFinished(kQueryTimeout)) {
        process.kill();
        co_await qCoro(process).waitForFinished(kQueryTimeout);
        co_return false;
    }
    co_return process.exitStatus() == QProcess::NormalExit&& process.exitCode() == 0 &&
        !process.readAllStandardOutput().trimmed().isEmpty();
}

bool XdgUrlLauncher::launch(const QUrl& url) {
    return isLaunchable(url) && QProcess::startDetached(m_openProgram, {url.toString(QUrl::FullyEncoded)});
}
