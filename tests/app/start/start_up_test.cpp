/*
 * Runs the program's real start-up and checks what it leaves behind: log lines, boxes, container
 * entries and the window's root widget. The first tests run it inside this process and so share
 * its singletons, service container and global box store. The keyring tests start a separate
 * program through StartUpChild, since each needs a session bus and a data folder of its own. There
 * a PrivateKeyring supplies the bus address, the child prints what its window shows, and a newline
 * sent back presses the button for another attempt.
 */
#include "core/di/service_locator.h"
#include "core/env/env_manager.h"
#include "core/errors/uncaught_error_handler.h"
#include "core/helpers/exception_text.h"
#include "core/models/app_mode.h"
#include "core/services/cloud/cloud_attachment_manager.h"
#include "core/services/cloud/cloud_history_service.h"
#include "core/services/cloud/offline_queue_service.h"
#include "core/services/cloud/supabase_storage_service.h"
#include "core/services/file_validation_service.h"
#include "core/services/overlay_manager_service.h"
#include "data/local/building_blocks_storage_service.h"
#include "data/local/favorites_storage_service.h"
#include "data/local/saved_messages_storage_service.h"
#include "data/services/attachment_validation_service.h"
#include "features/home/widgets/overlay_home_wrapper.h"
#include "features/voice/widgets/voice_overlay.h"
#include "start/app_main.h"
#include "start/global_constants.h"
#include "start/initial_setup.h"
#include "start/router/main_router.h"
#include "start/router/zuno_router.h"
#include "start/zuno_app.h"

#include "engine/engine.h"
#include "engine/engine_view.h"

#include "platform/boxstore/box.h"
#include "platform/boxstore/box_store.h"

#include "support/log_capture.h"
#include "support/private_keyring.h"
#include "support/settle_events.h"
#include "support/task_outcome.h"

#include <QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(StartUp, EnvironmentThenLoggersLogInOrder) {
    LogCapture capture;
    QCoro::waitFor(EnvManager::instance().init());
    QCoro::waitFor(InitialSetup::instance().setupLoggers());

    // The whole log is compared, so an extra line from either step fails the test just as a
    // missing or swapped one does.
    EXPECT_EQ(capture.lines(),
              QStringList({
                  QStringLiteral("[I] quillox: app/core/env/env_manager.cpp | Environment: prod"),
                  QStringLiteral("[I] quillox: app/core/env/env_manager.cpp | Flavor: Not set"),
                  QStringLiteral("[I] quillox: app/start/initial_setup.cpp | setupLoggers: done"),
              }));
}

// The real thing: the keyring of scripts/test, the store in this program's application-support folder.
TEST(StartUp, InitOpensTheEncryptedCommonBoxAndFillsTheContainer) {
    LogCapture capture;
    QCoro::waitFor(EnvManager::instance().init());
    // failureOf waits for the task and returns the exception it ended with, so the assertion can
    // print the reason instead of just failing.
    const std::exception_ptr failure = failureOf(InitialSetup::instance().init());
    ASSERT_FALSE(failure) << exceptionText(failure).toStdString();

    EXPECT_TRUE(capture.lines().contains(
        QStringLiteral("[I] quillox: app/start/initial_setup.cpp | setupStorages: done")));
    // last() also shows that nothing is logged after this step.
    EXPECT_EQ(capture.lines().last(),
              QStringLiteral("[I] quillox: app/start/initial_setup.cpp | setUpPostDog: done"));
    ServiceLocator& locator = serviceLocator();
    const std::shared_ptr<Box> box = locator.get<Box>();
    EXPECT_EQ(box->name(), QStringLiteral("prod"));
    EXPECT_TRUE(box->isEncrypted());
    // Compares pointers: the container hands out the very box that the global store holds, not a
    // second one opened under the same name.
    EXPECT_EQ(box, BoxStore::global().box(QStringLiteral("prod")));
    EXPECT_TRUE(BoxStore::global().isAdapterRegistered(4)) << "PublicChat, from PublicChatBoxService";
    EXPECT_TRUE(locator.isRegistered<FavoritesStorageService>());
    EXPECT_TRUE(locator.isRegistered<SavedMessagesStorageService>());
    // Both results are alive during the comparison, so equal pointers mean that the container
    // keeps one shared instance and does not make a new one per lookup.
    EXPECT_EQ(locator.get<FileValidationService>(), locator.get<FileValidationService>());
    EXPECT_EQ(locator.get<AttachmentValidationService>(), locator.get<AttachmentValidationService>());
    EXPECT_EQ(locator.get<SupabaseStorageService>(), locator.get<SupabaseStorageService>());
    // Built from the backend client, which sign-in sets up: registered here, made on first lookup.
    EXPECT_TRUE(locator.isRegistered<CloudAttachmentManager>());
    EXPECT_TRUE(locator.isRegistered<CloudHistoryService>());
    ASSERT_TRUE(locator.isRegistered<BuildingBlocksStorageService>());
    ASSERT_FALSE(
        failureOf(locator.get<BuildingBlocksStorageService>()->add(QStringLiteral("through the container"))));
    // One entry is expected after one add, so the test relies on a data folder that holds no
    // building blocks beforehand.
    EXPECT_EQ(locator.get<BuildingBlocksStorageService>()->getAll().size(), 1);
}

// Cuts the level and the source file off each line: "[I] quillox: app/start/initial_setup.cpp |
// setupLoggers: done" becomes "setupLoggers: done". A further " | " inside the message is kept,
// and a line without one becomes an empty string.
QStringList messagesOf(const QStringList& lines) {
    QStringList messages;
    for (const QString& line : lines) {
        messages.append(line.section(QStringLiteral(" | "), 1));
    }
    return messages;
}

// The whole start on a real engine, keyring and box store; only the done lines are checked for order.
TEST(StartUp, RunsItsStepsInOrderThenShowsTheRootApp) {
    LogCapture capture;
    Engine engine;
    // Returns once the whole start has finished, so the root widget and the log can be read right
    // away.
    QCoro::waitFor(appMain(engine));

    QStringList done;
    for (const QString& message : messagesOf(capture.lines())) {
        if (message.startsWith(QStringLiteral("Environment:")) ||
            message.startsWith(QStringLiteral("Flavor:")) || message.endsWith(QStringLiteral(": done"))) {
            done.append(message);
        }
    }
    EXPECT_EQ(done,
              QStringList({QStringLiteral("Environment: prod"), QStringLiteral("Flavor: Not set"),
                           QStringLiteral("setupLoggers: done"), QStringLiteral("setupInitialStart: done"),
                           QStringLiteral("setupStorages: done"), QStringLiteral("setUpPostDog: done")}));
    auto* root = qobject_cast<ZunoApp*>(engine.view().rootWidget());
    // Everything below goes through root, so a window with another root widget, or none, ends the
    // test here.
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->objectName(), QStringLiteral("zunoApp"));
    EXPECT_EQ(GlobalConstants::navState(), root->mainRouter().router().navigator())
        << "the global navigator key is not the root app's router";
    // Nobody is signed in on a first start: the sign-in screen comes first.
    EXPECT_EQ(root->mainRouter().router().currentLocation(), QStringLiteral("/splash"));
    EXPECT_TRUE(serviceLocator().isRegistered<FavoritesStorageService>());
    // The start brings the queued chat storage up, whose offline queue keeps its box sealed like the common
    // box.
    const std::shared_ptr<Box> queueBox =
        BoxStore::global().box(QString::fromLatin1(OfflineQueueService::kBoxName));
    ASSERT_NE(queueBox, nullptr);
    EXPECT_TRUE(queueBox->isEncrypted());

    // The overlay manager came up before the root app: the built-in tray icon loads, the window is in
    // the normal mode, and the layout wrapper follows the manager's mode (the tab shell's part is checked
    // by the root app's tests, which start signed in).
    EXPECT_FALSE(QPixmap(QStringLiteral(":/assets/icons/tray_icon.png")).isNull());
    for (const QString& message : messagesOf(capture.lines())) {
        EXPECT_FALSE(message.startsWith(QStringLiteral("Tray icon not found"))) << message.toStdString();
    }
    OverlayManagerService& overlay = OverlayManagerService::instance();
    EXPECT_EQ(overlay.currentMode(), AppMode::normal);
    ASSERT_EQ(root->mainRouter().modeNotifier(), overlay.modeNotifier());
    auto* wrapper = root->findChild<OverlayHomeWrapper*>();
    ASSERT_NE(wrapper, nullptr);
    ASSERT_NE(root->findChild<VoiceOverlay*>(), nullptr);
    // The mode is changed through the notifier alone, and the wrapper has to follow at once,
    // without a turn of the event loop.
    overlay.modeNotifier()->setValue(AppMode::overlay);
    EXPECT_TRUE(wrapper->showsSidePanel());
    // Besides checking the way back, this leaves the shared overlay manager in the normal mode for
    // later tests in this process.
    overlay.modeNotifier()->setValue(AppMode::normal);
    EXPECT_FALSE(wrapper->showsSidePanel());

    // Going, the root app's voice overlay asks the host to stop dictating: let that call end.
    engine.view().setRootWidget(nullptr);
    settleEvents(10);
}

// A box store that cannot make its folder fails for good after its retries: nothing after it runs.
TEST(StartUp, AFailedStepStopsBeforeTheRootAppAndReachesTheUncaughtErrorHandler) {
    QTemporaryDir dir;
    // A plain file takes the place of the data folder. No folder can be made below a file,
    // whatever rights the user has, so each attempt of the box store fails.
    const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Kept so that the variable can be put back and later tests in this process do not meet the
    // blocked folder.
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", blocker.toLocal8Bit());

    std::vector<QString> reported;
    // The handler writes into a local vector by reference, so the previous handler has to be back
    // in place before this test returns.
    const UncaughtErrorHandler::Handler before = UncaughtErrorHandler::setHandler(
        [&reported](std::exception_ptr error) { reported.push_back(exceptionText(error)); });
    LogCapture capture;
    Engine engine;
    // appMain ends normally although a step failed: the error goes to the handler and is not
    // thrown out of waitFor.
    QCoro::waitFor(appMain(engine));
    UncaughtErrorHandler::setHandler(before);
    qputenv("XDG_DATA_HOME", previous);

    // The failure must be reported once, not once per retry. The check also guards the access to
    // the first element below.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_TRUE(reported[0].contains(QStringLiteral("after 3 retries"))) << reported[0].toStdString();
    // Without a root widget the window never showed the app, which is what a stop before the last
    // step has to look like.
    EXPECT_EQ(engine.view().rootWidget(), nullptr);
    const QStringList messages = messagesOf(capture.lines());
    // These three lines mark where the start broke off: the step before the storages finished,
    // while the storages and the step after them did not.
    EXPECT_TRUE(messages.contains(QStringLiteral("setupInitialStart: done")));
    EXPECT_FALSE(messages.contains(QStringLiteral("setupStorages: done")));
    EXPECT_FALSE(messages.contains(QStringLiteral("setUpPostDog: done")));
}

// The App started as the host starts it, in a process of its own whose session bus the test chooses; it
// reports what its window shows and presses "Try Again" when told to.
class StartUpChild {
public:
    // The channels stay separate so that log output on standard error cannot mix with the report
    // lines on standard output. An empty screenshot name is still passed as an argument, and the
    // child then saves no picture. The constructor does not wait; the first call of nextShown
    // does.
    StartUpChild(const QProcessEnvironment& environment, const QString& screenshotName) {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(QUILLOX_START_UP_CHILD), {screenshotName});
    }
    // Closing the input is the signal to leave for a child that still shows the keyring page. It
    // gets 30 seconds to end by itself before it is killed, and the second wait collects the
    // killed process.
    ~StartUpChild() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    /// The next thing the window showed: "keyring page: …", "tab shell: …", or why there is none.
    QString nextShown() {
        // Reads on until a report line arrives, passing over other output on the same channel.
        for (;;) {
            // Lines already received are used before the state is looked at, so the last report of
            // a child that has ended is not lost. The wait of 90 seconds is longer than the 60 the
            // child allows its window to settle, so the child's own "nothing shown" comes first.
            while (!m_process.canReadLine()) {
                if (m_process.state() == QProcess::NotRunning || !m_process.waitForReadyRead(90000)) {
                    // This text begins like none of the reports, so the caller's comparison fails
                    // and prints it, with at most the last 2000 bytes of the child's error output.
                    return QStringLiteral("the child ended or fell silent: ") +
                           QString::fromUtf8(m_process.readAllStandardError().right(2000));
                }
            }
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            for (const char* report : {"keyring page: ", "tab shell: ", "nothing shown"}) {
                if (line.startsWith(QLatin1String(report))) {
                    return line;
                }
            }
        }
    }
    // The child acts on the newline alone. QProcess buffers the write, and the wait in the
    // following nextShown sends it.
    void pressTryAgain() { m_process.write("\n"); }

private:
    QProcess m_process;
};

// Every folder and file under `root` with the bytes of each file.
QMap<QString, QByteArray> folderTreeContent(const QString& root) {
    QMap<QString, QByteArray> content;
    // Hidden entries are included, so a dot file left behind by a failed start counts as a change
    // too.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        content.insert(QDir(root).relativeFilePath(path),
                       it.fileInfo().isDir() || !file.open(QIODevice::ReadOnly) ? QByteArray("(folder)")
                                                                                : file.readAll());
    }
    return content;
}

// Chosen twice per test: once for the way the keyring is broken and once for the way it is mended.
enum class KeyringTrouble { unreachable, locked, refused };

struct KeyringCase {
    const char* name;
    KeyringTrouble trouble;
    QString title;
    QString advice;
};

// Each case first starts the App once with a working keyring, so its data folder holds boxes, then starts
// it again with the keyring in trouble, then makes the keyring usable and presses "Try Again".
class KeyringStartUp : public ::testing::TestWithParam<KeyringCase> {
protected:
    // A fatal failure here keeps the test body from running, so no child is started without a
    // folder of its own.
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }

    QString dataFolder() const { return m_home.filePath(QStringLiteral("data")); }
    // Data and config folders lie in m_home, so both starts of one test share them and the user's
    // own files stay out of it. Only the bus address differs between the starts.
    QProcessEnvironment environmentOn(const QString& busAddress) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        // LC_ALL overrides the other locale variables, which keeps the page in the English that
        // the table's texts are written in.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
        environment.remove(QStringLiteral("DISPLAY"));
        return environment;
    }
    static QString addressOf(const PrivateKeyring& keyring) {
        return keyring.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    }

    // As a fixture member it outlives the locals of the test body, so the folder is removed after
    // the children have ended.
    QTemporaryDir m_home;
};

TEST_P(KeyringStartUp, ShowsWhyOnAPageChangesNothingAndGoesOnOnceTheKeyringWorks) {
    const KeyringCase& trouble = GetParam();
    PrivateKeyring first;
    ASSERT_TRUE(first.isRunning()) << first.error().toStdString();
    {
        // The block ends the first child before the folder is read, so nothing is still writing
        // while the snapshot is taken.
        StartUpChild earlier(environmentOn(addressOf(first)), QString());
        ASSERT_EQ(earlier.nextShown(), QStringLiteral("tab shell: /splash"));
    }
    const QMap<QString, QByteArray> before = folderTreeContent(dataFolder());
    // Makes sure that there is something to protect: with an empty folder the later check for
    // changes would prove little. The two "quillox" folders come from the organisation and
    // application names.
    ASSERT_TRUE(before.contains(QStringLiteral("quillox/quillox/prod.box")))
        << before.keys().join(u' ').toStdString();

    // The keyring the troubled start meets, and what makes it usable again.
    const QString missingBus = QStringLiteral("unix:path=") + m_home.filePath(QStringLiteral("later-bus"));
    // Declared before the child, so it is destroyed after it and the bus stays up as long as the
    // child runs.
    std::unique_ptr<PrivateKeyring> other;
    QString busAddress;
    switch (trouble.trouble) {
        case KeyringTrouble::unreachable:
            busAddress = missingBus;
            break;
        case KeyringTrouble::locked:
            // This keyring served the first start, so it is locked with the box key already in it.
            ASSERT_TRUE(first.lock());
            busAddress = addressOf(first);
            break;
        case KeyringTrouble::refused:
            // A keyring without the box key that is locked: storing a new key is refused.
            other = std::make_unique<PrivateKeyring>();
            ASSERT_TRUE(other->isRunning()) << other->error().toStdString();
            ASSERT_TRUE(other->lock());
            busAddress = addressOf(*other);
            break;
    }
    StartUpChild troubled(environmentOn(busAddress),
                          QStringLiteral("start_up_keyring_%1").arg(QLatin1String(trouble.name)));
    const QString shown = troubled.nextShown();
    // Splits a report into title, advice and detail. Any other report, such as the tab shell, has
    // no such prefix and leaves a single empty part, so the size check stops the test and prints
    // the whole line.
    const QStringList parts = shown.section(QStringLiteral("keyring page: "), 1).split(QStringLiteral(" | "));
    ASSERT_EQ(parts.size(), 3) << shown.toStdString();
    EXPECT_EQ(parts[0], trouble.title);
    EXPECT_EQ(parts[1], trouble.advice);
    EXPECT_TRUE(parts[2].startsWith(QStringLiteral("The keyring said: "))) << parts[2].toStdString();
    // The child is still running and waiting for input here, so this covers everything the
    // troubled start did up to the moment it showed the page.
    EXPECT_EQ(folderTreeContent(dataFolder()), before) << "the data folder changed";

    // The keyring is mended while the child waits, so the same process must get through without a
    // restart.
    switch (trouble.trouble) {
        case KeyringTrouble::unreachable:
            // Starts a keyring at the address the child was given from the beginning, so its next
            // attempt finds a bus there.
            other = std::make_unique<PrivateKeyring>(missingBus);
            ASSERT_TRUE(other->isRunning()) << other->error().toStdString();
            break;
        case KeyringTrouble::locked:
            ASSERT_TRUE(first.unlock());
            break;
        case KeyringTrouble::refused:
            ASSERT_TRUE(other->unlock());
            break;
    }
    troubled.pressTryAgain();
    // The answer comes from the process that showed the keyring page, so the button alone was
    // enough to go on to the normal first screen.
    EXPECT_EQ(troubled.nextShown(), QStringLiteral("tab shell: /splash"));
}

// The texts equal those of the page's unavailable, locked and denied kinds. Here they have to come
// out of a real keyring's behaviour, so the rows also check how its errors are sorted into kinds.
INSTANTIATE_TEST_SUITE_P(
    Troubles, KeyringStartUp,
    ::testing::Values(
        KeyringCase{
            "unreachable", KeyringTrouble::unreachable, QStringLiteral("The keyring cannot be reached"),
            QStringLiteral("Start the desktop's keyring service, for example GNOME Keyring or KWallet "
                           "with its Secret Service interface, then try again.")},
        KeyringCase{"locked", KeyringTrouble::locked, QStringLiteral("The keyring is locked"),
                    QStringLiteral("Unlock the keyring, for example in GNOME Keyring or KWallet, then try "
                                   "again.")},
        KeyringCase{
            "refused", KeyringTrouble::refused, QStringLiteral("The keyring refused access"),
            QStringLiteral("Unlock the keyring and allow the access when it asks, for example in GNOME "
                           "Keyring or KWallet, then try again.")}),
    [](const ::testing::TestParamInfo<KeyringCase>& info) { return std::string(info.param.name); });

}  // namespace
