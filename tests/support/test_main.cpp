// Shared entry of every test program: a QApplication on the platform the program was built for,
// a private set of XDG folders so no test reads or writes the user's own files, and a failure for
// every programming error the app reports and survives.
#include "app/core/helpers/programming_error.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void isolateEnvironment(const QTemporaryDir& home) {
    const QStringList inherited = QProcessEnvironment::systemEnvironment().keys();
    for (const QString& key : inherited) {
        if (key.startsWith(QLatin1String("QUILLOX_")) && key != QLatin1String("QUILLOX_SCREENSHOT_DIR")) {
            qunsetenv(key.toLocal8Bit().constData());
        }
    }
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString path = home.filePath(QString::fromLatin1(name).toLower());
        qputenv(name, path.toLocal8Bit());
    }
}

// The app keeps the category of its programming errors silent; here each of its messages fails the
// running test.
QtMessageHandler previousMessageHandler = nullptr;

void failOnProgrammingErrors(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (context.category != nullptr && qstrcmp(context.category, kProgrammingErrorCategory) == 0) {
        ADD_FAILURE() << "programming error: " << text.toStdString();
        return;
    }
    previousMessageHandler(type, context, text);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    if (!home.isValid()) {
        return 2;
    }
    isolateEnvironment(home);
    qputenv("QT_QPA_PLATFORM", QUILLOX_TEST_QPA_PLATFORM);
    // Only the programs built for the X server may reach it: an offscreen program that grabbed the
    // global hot keys would take them from the X11 tests running beside it.
    if (qstrcmp(QUILLOX_TEST_QPA_PLATFORM, "xcb") != 0) {
        qunsetenv("DISPLAY");
    }
    QLoggingCategory::setFilterRules(QString::fromLatin1(kProgrammingErrorCategory) +
                                     QStringLiteral(".critical=true"));
    previousMessageHandler = qInstallMessageHandler(failOnProgrammingErrors);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("quillox"));
    return RUN_ALL_TESTS();
}
