// Writes numbered values into one box as fast as it can, printing "committed <n>" after each write
// returned, until it is killed. The kill test reads what it left behind.
#include "platform/boxstore/box_store.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: box_writer_child <folder> <value size>\n");
        return 2;
    }
    BoxStore store;
    store.init(QString::fromLocal8Bit(argv[1]));
    const auto box = store.openBox(QStringLiteral("killed"), BoxCipher(QByteArray(32, '\x33')));
    const qsizetype size = QByteArray(argv[2]).toLongLong();
    for (int n = 0;; ++n) {
        const QString marker = QStringLiteral("value %1 ").arg(n);
        box->put(QStringLiteral("k%1").arg(n),
                 BoxValue::fromText(marker.repeated(size / marker.size() + 1).left(size)));
        std::printf("committed %d\n", n);
        std::fflush(stdout);
    }
}
