// Starts the App as the host does, in a process of its own, so a test can give it a session bus of its
// choosing. Each time the window settles it prints one line: "keyring page: <title> | <advice> |
// <detail>" or "tab shell: <location>". Every line read from standard input presses "Try Again"; the end
// of the input, or the tab shell, ends the program. With QUILLOX_SCREENSHOT_DIR set, the first page
// shown is saved under the name given as the first argument.
#include "shared/widgets/zuno_button.h"
#include "start/app_main.h"
#include "start/keyring_page.h"
#include "start/router/main_router.h"
#include "start/router/zuno_router.h"
#include "start/zuno_app.h"

#include "engine/engine.h"
#include "engine/engine_view.h"

#include "support/screenshot.h"
#include "support/settle_events.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <cstdio>

namespace {

constexpr int kSettleMs = 60000;

QString labelText(const QWidget* page, const char* name) {
    const auto* label = page->findChild<QLabel*>(QLatin1String(name));
    return label && label->isVisibleTo(page) ? label->text() : QString();
}

// Empty while start-up or a new attempt is still running.
QString shownState(Engine& engine) {
    QWidget* root = engine.view().rootWidget();
    if (auto* app = qobject_cast<ZunoApp*>(root)) {
        return QStringLiteral("tab shell: ") + app->mainRouter().router().currentLocation();
    }
    auto* page = root ? root->findChild<KeyringPage*>() : nullptr;
    if (!page || page->tryAgainButton()->options().loading) {
        return {};
    }
    return QStringLiteral("keyring page: %1 | %2 | %3")
        .arg(labelText(page, "keyringTitle"), labelText(page, "keyringAdvice"),
             labelText(page, "keyringDetail"));
}

QString settledState(Engine& engine) {
    if (!QTest::qWaitFor([&] { return !shownState(engine).isEmpty(); }, kSettleMs)) {
        return QStringLiteral("nothing shown");
    }
    // The language is applied once the event loop turns.
    settleEvents();
    return shownState(engine);
}

void report(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("quillox"));
    QApplication::setApplicationName(QStringLiteral("quillox"));
    const QString screenshotName = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    Engine engine;
    engine.view().resize(900, 700);
    engine.view().show();
    QCoro::Task<> start = appMain(engine);

    QString state = settledState(engine);
    if (!screenshotName.isEmpty()) {
        TestScreenshots::save(&engine.view(), screenshotName);
    }
    report(state);
    while (state.startsWith(QLatin1String("keyring page"))) {
        const int c = std::getchar();
        if (c == EOF) {
            break;
        }
        if (c != '\n') {
            continue;
        }
        auto* page = engine.view().rootWidget()->findChild<KeyringPage*>();
        QTest::mouseClick(page->tryAgainButton(), Qt::LeftButton);
        state = settledState(engine);
        report(state);
    }
    // Going, the root app's voice overlay asks the host to stop dictating: let that call end.
    engine.view().setRootWidget(nullptr);
    settleEvents(10);
    return 0;
}
