/*
 * Checks how a later start of the program hands its link over a local socket to the instance
 * already running, and two pieces around that: picking a link out of the arguments and writing the
 * desktop entry. In the hand-over tests one SingleInstance calls listen(), another with the same
 * name or path calls forwardToRunning(), and signals report what arrived. Other tests put another
 * local user on the far side, as owner of the socket or as sender, and expect no link to cross.
 * Steps that change a file's owner or the user id need root, so those tests skip themselves
 * without it.
 */
#include "host/general/single_instance.h"
#include "host/general/desktop_entry.h"
#include "host/general/link_channel.h"
#include "host/general/private_folder.h"

#include "engine/engine.h"

#include "core/links/channel_app_links.h"

#include <QFile>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {

// A new UUID for each call keeps tests, repeated runs and an app that is really running away from
// each other's sockets.
QString uniqueServerName() {
    return QStringLiteral("quillox-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

TEST(SingleInstance, ALaterStartHandsItsLinkToTheRunningOneAndTheAppReceivesIt) {
    const QString name = uniqueServerName();
    SingleInstance running(name);
    // The list is empty, so the result speaks of the peer alone. False means that nobody listens,
    // and the start goes on to listen() itself.
    ASSERT_FALSE(running.forwardToRunning({})) << "nobody runs yet";
    ASSERT_TRUE(running.listen());

    Engine engine;
    // The start link is given before the app's side exists, so it has to be kept until
    // ChannelAppLinks is there to take it.
    LinkChannel links(engine.hostMessenger(), QStringLiteral("com.halvora:///post/first"));
    QObject::connect(&running, &SingleInstance::linkReceived,
                     [&links](const QString& link) { links.deliver(link); });
    ChannelAppLinks app(engine.appMessenger());
    QSignalSpy received(&app, &AppLinks::linkReceived);
    ASSERT_TRUE(QTest::qWaitFor([&received] { return received.size() == 1; }, 3000));
    // takeFirst() also empties the spy, so the counts below start again from zero.
    EXPECT_EQ(received.takeFirst().first().toUrl(), QUrl(QStringLiteral("com.halvora:///post/first")))
        << "the start link did not come first";

    SingleInstance second(name);
    // True means the links were handed over, not that the app took them: the https link is dropped
    // later, on its way to the app.
    ASSERT_TRUE(second.forwardToRunning(
        {QStringLiteral("com.halvora:///post/abc"), QStringLiteral("https://x.org/")}));
    ASSERT_TRUE(QTest::qWaitFor([&received] { return received.size() >= 1; }, 3000));
    // The second link would arrive after the first. Without this extra wait the count could be
    // checked before a wrongly passed link had come.
    QTest::qWait(50);
    ASSERT_EQ(received.size(), 1) << "a link outside the app's scheme reached the App";
    EXPECT_EQ(received.first().first().toUrl(), QUrl(QStringLiteral("com.halvora:///post/abc")));
}

TEST(SingleInstance, AStaleSocketFileDoesNotStopTheStart) {
    const QString name = uniqueServerName();
    {
        SingleInstance crashed(name);
        ASSERT_TRUE(crashed.listen());
    }
    SingleInstance next(name);
    EXPECT_FALSE(next.forwardToRunning({}, 200));
    EXPECT_TRUE(next.listen());
}

// Sets an environment variable for the life of the object.
class ScopedVariable {
public:
    // m_before is filled in the initializer list, before the body overwrites the variable. A
    // variable that was not set is kept as nullopt, so the destructor unsets it again instead of
    // leaving an empty value behind.
    ScopedVariable(const char* name, const std::optional<QByteArray>& value)
        : m_name(name),
          m_before(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
        set(value);
    }
    ~ScopedVariable() { set(m_before); }

private:
    void set(const std::optional<QByteArray>& value) {
        if (value) {
            qputenv(m_name, *value);
        } else {
            qunsetenv(m_name);
        }
    }

    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* m_name;
    std::optional<QByteArray> m_before;
};

constexpr uid_t kAnotherUser = 65534;

// Another local user's socket, listening where this user's app looks for its running instance.
struct ForeignPlace {
    const char* name;
    /// Where the other user's socket is, and what the app finds at its own socket's place.
    enum class Kind {
        /// XDG_RUNTIME_DIR unset, and the fallback folder open to every user, the other's socket in it.
        openFallbackFolder,
        /// XDG_RUNTIME_DIR unset, and the fallback folder made by the other user.
        othersFallbackFolder,
        /// In the runtime folder, a link to the other's socket in a folder open to everyone.
        linkToOthersSocket,
        /// In the runtime folder, a socket file of the other user.
        othersSocketFile,
    } kind;
    /// Whether the app then listens in the place of the other's socket.
    bool listens;
};

// GoogleTest finds this overload through the argument's namespace and prints the name in failure
// messages in place of the raw bytes.
void PrintTo(const ForeignPlace& place, std::ostream* out) {
    *out << place.name;
}

class ForeignSocket : public testing::TestWithParam<ForeignPlace> {};

TEST_P(ForeignSocket, NeitherStopsTheStartNorReceivesALink) {
    using Kind = ForeignPlace::Kind;
    const Kind kind = GetParam().kind;
    // These two kinds call chown or lchown to give a file away, which needs root. The other two
    // kinds run as an ordinary user.
    if ((kind == Kind::othersFallbackFolder || kind == Kind::othersSocketFile) && ::geteuid() != 0) {
        GTEST_SKIP() << "making a file another user's owns needs root";
    }
    QTemporaryDir temporary;
    QTemporaryDir runtime;
    ASSERT_TRUE(temporary.isValid() && runtime.isValid());
    const bool fallback = kind == Kind::openFallbackFolder || kind == Kind::othersFallbackFolder;
    // The variables are changed after both folders are made and, being destroyed in reverse order,
    // are restored before the folders are removed.
    const ScopedVariable runtimeVariable(
        "XDG_RUNTIME_DIR", fallback ? std::nullopt : std::optional(QFile::encodeName(runtime.path())));
    const ScopedVariable temporaryVariable("TMPDIR", QFile::encodeName(temporary.path()));
    // For user 1000 this is "quillox-1000" below TMPDIR. It has to be the folder SingleInstance
    // falls back to, or the foreign socket would lie where nobody looks and the test would prove
    // nothing.
    const QByteArray fallbackFolder =
        QFile::encodeName(temporary.filePath(QStringLiteral("quillox-%1").arg(::geteuid())));
    const QString name = uniqueServerName();

    QString foreignPath;
    switch (kind) {
        case Kind::openFallbackFolder:
        case Kind::othersFallbackFolder:
            ASSERT_EQ(::mkdir(fallbackFolder.constData(), 0700), 0);
            // The mode given to mkdir is cut by the umask, so opening the folder to everyone takes
            // a chmod of its own.
            ASSERT_EQ(kind == Kind::openFallbackFolder
                          ? ::chmod(fallbackFolder.constData(), 0777)
                          : ::chown(fallbackFolder.constData(), kAnotherUser, kAnotherUser),
                      0);
            foreignPath = QFile::decodeName(fallbackFolder) + u'/' + name;
            break;
        case Kind::linkToOthersSocket:
            // Qt's flags use one hex digit each for owner, current user, group and others, so
            // 0x7777 lets everybody read, write and enter.
            ASSERT_TRUE(QFile::setPermissions(temporary.path(), QFile::Permissions(0x7777)));
            foreignPath = temporary.filePath(name);
            break;
        case Kind::othersSocketFile:
            foreignPath = runtime.filePath(name);
            break;
    }
    QLocalServer foreign;
    // The socket itself admits everyone, so file permissions are not what keeps the app from
    // connecting.
    foreign.setSocketOptions(QLocalServer::WorldAccessOption);
    ASSERT_TRUE(foreign.listen(foreignPath));
    if (kind == Kind::linkToOthersSocket) {
        ASSERT_TRUE(QFile::link(foreignPath, runtime.filePath(name)));
    } else if (kind == Kind::othersSocketFile) {
        // The socket file exists only after listen(), so its owner can be changed no earlier than
        // here.
        ASSERT_EQ(::lchown(QFile::encodeName(foreignPath).constData(), kAnotherUser, kAnotherUser), 0);
    }

    SingleInstance start(name);
    EXPECT_FALSE(start.forwardToRunning({QStringLiteral("com.halvora://login-callback?code=secret")}, 200))
        << "the start would end, its link handed to another user";
    bool timedOut = false;
    // A connection already made would be waiting in the server's queue, so a timeout of 0 is
    // enough to see it. This asks for more than an unsent link: not even a connection may have
    // been opened.
    EXPECT_FALSE(foreign.waitForNewConnection(0, &timedOut)) << "the other user's socket was reached";
    EXPECT_EQ(start.listen(), GetParam().listens);
}

// When the whole folder is not the user's own, listen() refuses. In the user's own runtime folder
// only the entry is foreign, and listen() takes its place.
INSTANTIATE_TEST_SUITE_P(
    Places, ForeignSocket,
    testing::Values(
        ForeignPlace{"fallback_folder_open_to_everyone", ForeignPlace::Kind::openFallbackFolder, false},
        ForeignPlace{"fallback_folder_of_another_user", ForeignPlace::Kind::othersFallbackFolder, false},
        ForeignPlace{"link_to_a_socket_elsewhere", ForeignPlace::Kind::linkToOthersSocket, true},
        ForeignPlace{"socket_file_of_another_user", ForeignPlace::Kind::othersSocketFile, true}),
    [](const testing::TestParamInfo<ForeignPlace>& info) { return std::string(info.param.name); });

// Writes `link` to the socket at `path` from a process of another user; its exit status.
int sendAsAnotherUser(const QString& path, const QByteArray& link) {
    const QByteArray name = QFile::encodeName(path);
    const pid_t child = ::fork();
    // The child leaves through _exit, so the exit handlers and buffered output it shares with the
    // test process are not run a second time.
    if (child == 0) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The group has to change first, because after setuid the process no longer has the right
        // to change it. The chain stops at the first failing step, and the child then exits with
        // 1.
        const bool sent =
            ::setgid(kAnotherUser) == 0 && ::setuid(kAnotherUser) == 0 &&
            ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::write(socket, link.constData(), std::size_t(link.size())) == link.size();
        ::_exit(sent ? 0 : 1);
    }
    // If waitpid fails, this stays -1 and cannot be taken for the 0 of a child that sent its link.
    int status = -1;
    ::waitpid(child, &status, 0);
    return status;
}

TEST(SingleInstance, ReadsNothingAnotherUserSends) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a process of another user needs root to start";
    }
    // A folder the other user can reach, so the running instance's own check of its peer is what holds.
    QTemporaryDir open;
    ASSERT_TRUE(QFile::setPermissions(open.path(), QFile::Permissions(0x7777)));
    const QString path = open.filePath(QStringLiteral("instance"));
    SingleInstance running(path);
    ASSERT_TRUE(running.listen());
    // Connecting to a socket file needs write permission on it, so the file is opened up as well
    // as its folder.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::Permissions(0x7777)));
    QSignalSpy received(&running, &SingleInstance::linkReceived);
    QSignalSpy handedOver(&running, &SingleInstance::laterStartHandedOver);

    // Status 0 proves that the other user did connect and write the whole link, so the count below
    // shows that the receiver dropped it.
    ASSERT_EQ(sendAsAnotherUser(path, "com.halvora:///post/forged\n"), 0);
    ASSERT_TRUE(SingleInstance(path).forwardToRunning({QStringLiteral("com.halvora:///post/own")}));
    // The own start comes second, and its report marks the moment to count the links.
    ASSERT_TRUE(QTest::qWaitFor([&handedOver] { return handedOver.size() == 1; }, 3000));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().first().toString(), QStringLiteral("com.halvora:///post/own"));
}

TEST(LinkChannel, TakesOnlyTheAppsSchemeFromTheArguments) {
    EXPECT_EQ(LinkChannel::linkFromArguments({QStringLiteral("quillox"), QStringLiteral("--flag"),
                                              QStringLiteral("com.halvora://login-callback?code=1")}),
              QStringLiteral("com.halvora://login-callback?code=1"));
    EXPECT_EQ(
        LinkChannel::linkFromArguments({QStringLiteral("quillox"), QStringLiteral("https://x.org/post/1")}),
        std::nullopt);
}

TEST(DesktopEntry, RegistersTheSchemeHandlerWithTheQuotedProgramPath) {
    QTemporaryDir dir;
    // The blank and the quotes need care in an Exec line: the path stands in double quotes with
    // its inner quotes escaped by a backslash, while %u, which the desktop replaces with the link,
    // stays outside them.
    const QString program = QStringLiteral("/opt/my \"apps\"/quillox");
    ASSERT_TRUE(DesktopEntry::install(program, dir.path()));
    QFile file(dir.filePath(QStringLiteral("quillox.desktop")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("MimeType=x-scheme-handler/com.halvora;\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"/opt/my \\\"apps\\\"/quillox\" %u\n")))
        << text.toStdString();
}

}  // namespace
