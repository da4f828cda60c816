// Runs the backend, realtime and gateway doubles on fixed ports of 127.0.0.1 until Ctrl-C, so the app
// can be tried end to end on this machine:
// `scripts/local-services [--backend-port N] [--realtime-port N] [--gateway-port N]`.
#include "support/local_backend/local_backend.h"
#include "support/local_backend/local_postgres.h"
#include "support/local_backend/local_realtime.h"
#include "support/local_gateway.h"
#include "support/png_bytes.h"

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QMetaObject>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include <signal.h>

namespace {

constexpr int kDefaultBackendPort = 54321;
constexpr int kDefaultRealtimePort = 54322;
constexpr int kDefaultGatewayPort = 54330;

// Exits the process with status 2 instead of returning an error. strtol stops at the first
// character it can't use, so "80x" leaves `end` on the x, and an empty text leaves `end` at its
// start; both are refused. A number too big for long comes back clamped and fails the range check.
// 0 is refused too, so no double is asked for an ephemeral port.
int portArgument(const char* text) {
    char* end = nullptr;
    const long port = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || port <= 0 || port > 65535) {
        std::fprintf(stderr, "not a port: %s\n", text);
        std::exit(2);
    }
    return static_cast<int>(port);
}

// The picture every image request gets: a sunset-coloured gradient with a pale disc, large enough to
// look like a generated image in the chat.
QString samplePictureDataUrl() {
    constexpr int kSide = 768;
    QImage picture(kSide, kSide, QImage::Format_RGB32);
    const QColor top(255, 140, 90);
    const QColor bottom(70, 40, 140);
    const QColor disc(255, 236, 180);
    for (int y = 0; y < kSide; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        // Dividing by kSide - 1 makes t run from exactly 0 in the first row to exactly 1 in the
        // last, so both end colours appear in full.
        const double t = double(y) / (kSide - 1);
        for (int x = 0; x < kSide; ++x) {
            // The disc is centred across and sits above the middle: with a side of 768 its centre
            // is (384, 307) and its radius 128. Squared distances are compared, which needs no
            // square root.
            const int dx = x - kSide / 2;
            const int dy = y - kSide * 2 / 5;
            const bool inDisc = dx * dx + dy * dy < (kSide / 6) * (kSide / 6);
            // Inside the disc both ends of the blend are the same colour, so the formula below
            // gives a flat disc whatever t is.
            const QColor& from = inDisc ? disc : top;
            const QColor& to = inDisc ? disc : bottom;
            line[x] = qRgb(int(from.red() + (to.red() - from.red()) * t),
                           int(from.green() + (to.green() - from.green()) * t),
                           int(from.blue() + (to.blue() - from.blue()) * t));
        }
    }
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(encodePng(picture).toBase64());
}

}  // namespace

int main(int argc, char** argv) {
    int backendPort = kDefaultBackendPort;
    int realtimePort = kDefaultRealtimePort;
    int gatewayPort = kDefaultGatewayPort;
    for (int index = 1; index < argc; ++index) {
        const bool hasValue = index + 1 < argc;
        // `++index` consumes the value along with its flag. A flag that comes last has no value,
        // fails `hasValue` and falls through to the usage text. When a flag is repeated, the last
        // value wins.
        if (std::strcmp(argv[index], "--backend-port") == 0 && hasValue) {
            backendPort = portArgument(argv[++index]);
        } else if (std::strcmp(argv[index], "--realtime-port") == 0 && hasValue) {
            realtimePort = portArgument(argv[++index]);
        } else if (std::strcmp(argv[index], "--gateway-port") == 0 && hasValue) {
            gatewayPort = portArgument(argv[++index]);
        } else {
            std::fprintf(stderr, "usage: %s [--backend-port N] [--realtime-port N] [--gateway-port N]\n",
                         argv[0]);
            return 2;
        }
    }

    // Blocked before any thread starts, so every thread inherits the mask and sigwait sees the signal.
    // The realtime double's sockets need the event loop, so the wait for Ctrl-C runs on a thread of its
    // own.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication application(argc, argv);
    try {
        // The realtime double is built on the backend, so the backend comes first and, being
        // destroyed in reverse order, goes last.
        LocalBackend backend(backendPort);
        LocalRealtime realtime(backend, realtimePort);
        LocalGateway gateway(QString::fromLatin1(LocalGateway::kDefaultApiKey), gatewayPort);
        gateway.setModels(LocalGateway::showcaseModels());
        gateway.setProviders(LocalGateway::showcaseProviders());
        gateway.setImageAnswer(samplePictureDataUrl());
        // Every line printed here is either an export or a shell comment, so the whole output can
        // be pasted into a shell before the app is started from it.
        std::printf("export QUILLOX_BACKEND_URL=%s QUILLOX_BACKEND_ANON_KEY=%s\n",
                    qPrintable(backend.baseUrl().toString()), qPrintable(backend.anonKey()));
        std::printf("export QUILLOX_BACKEND_REALTIME_URL=%s\n", qPrintable(realtime.socketUrl().toString()));
        std::printf("export QUILLOX_GATEWAY_URL=%s QUILLOX_GATEWAY_API_KEY=%s\n",
                    qPrintable(gateway.baseUrl().toString()), qPrintable(gateway.apiKey()));
        std::printf("# PostgreSQL: psql -h %s -U %s -d %s\n",
                    qPrintable(LocalPostgres::shared().socketDirectory()), LocalPostgres::kSuperuser,
                    qPrintable(backend.databaseName()));
        std::printf("# Sign in as ada@example.test or ben@example.test. Ctrl-C stops everything.\n");
        // stdout is fully buffered when it goes to a pipe or a file, and exec() below blocks, so
        // without the flush a reader would see nothing until the end.
        std::fflush(stdout);
        std::thread([&stopSignals, &application] {
            int received = 0;
            sigwait(&stopSignals, &received);
            // Queued, because quit has to run in the main thread's event loop. exec() then returns
            // and the doubles are destroyed in the ordinary way, which a signal's default action
            // would skip.
            QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);
        }).detach();
        application.exec();
    } catch (const std::exception& error) {
        // Doubles built before the throw are already destroyed here by unwinding. Status 1 means a
        // start that failed, 2 a bad command line.
        std::fprintf(stderr, "local services failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
