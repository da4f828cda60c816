// Brings the common box up as start-up does, in a process of its own, so a test can give it a session
// bus of its choosing: none at all, or one whose keyring is locked. Prints "probe=<text>" (storing the
// text first when one is given) or "failed: <why>".
#include "data/local/box_storage_service.h"

#include "platform/securestore/secret_service_store.h"

#include "support/task_outcome.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

QCoro::Task<> bringUp(BoxStorageContext context) {
    co_await BoxStorageService::init(0, context);
    co_await BoxStorageService::openCommonBox(0, context);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: box_start_child <folder> <keyring service> [<probe text>]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    SecretServiceStore keyring(QString::fromLocal8Bit(argv[2]));
    BoxStorageContext context;
    context.secureStore = &keyring;
    context.applicationSupportPath = [folder] { return folder; };

    const std::exception_ptr failure = failureOf(bringUp(context));
    if (failure) {
        std::printf("failed: %s\n", exceptionText(failure).toUtf8().constData());
        return 3;
    }
    const auto box = serviceLocator().get<Box>();
    if (argc > 3) {
        box->put(QStringLiteral("probe"), BoxValue::fromText(QString::fromLocal8Bit(argv[3])));
    }
    const BoxValue probe = box->get(QStringLiteral("probe"));
    std::printf("probe=%s\n", probe.isNull() ? "(absent)" : probe.toText().toUtf8().constData());
    return 0;
}
