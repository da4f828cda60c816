/*
 * Runs a throwaway PostgreSQL server for the test process and clones a fresh database from a
 * prepared template for a caller. Construction goes in a fixed order: make a temporary folder, run
 * initdb in it, launch the server, poll until it answers, then load the SQL files into the
 * template. The folder ties the parts together, since it holds the data, the log and the socket,
 * and `connectionString` uses it as the host. Shutdown goes the other way, with the process ended
 * before the folder is deleted.
 */
#include "support/local_backend/local_postgres.h"

#include "support/local_backend/pg_session.h"

#include <QFile>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr char kPostgresBinDir[] = "/usr/lib/postgresql/15/bin";
constexpr char kTemplateDatabase[] = "quillox_template";
// Bounds the polling for a ready server; the time initdb takes does not count towards it.
constexpr auto kServerStartLimit = std::chrono::seconds(30);

// Who the server's processes run as: the caller, or the `postgres` user when the caller is root.
struct ServerAccount {
    bool switchUser = false;
    uid_t uid = 0;
    gid_t gid = 0;
    // Looked up before the fork, because a group lookup may allocate or take locks, which the
    // child must not do.
    std::vector<gid_t> groups;
};

ServerAccount serverAccount() {
    ServerAccount account;
    if (::geteuid() != 0) {
        return account;
    }
    const passwd* entry = ::getpwnam("postgres");
    if (entry == nullptr) {
        throw std::runtime_error("LocalPostgres runs as root but finds no `postgres` user to run the server");
    }
    account.switchUser = true;
    account.uid = entry->pw_uid;
    account.gid = entry->pw_gid;
    // A first guess at the number of groups. For a user in 40 groups the first call fails and sets
    // `count` to 40, and the second call then has room for them.
    int count = 32;
    account.groups.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(entry->pw_name, entry->pw_gid, account.groups.data(), &count) < 0) {
        account.groups.resize(static_cast<std::size_t>(count));
        ::getgrouplist(entry->pw_name, entry->pw_gid, account.groups.data(), &count);
    }
    // On success `count` is the number found. With 3 groups the list shrinks from 32 to 3; the 29
    // left-over zeros would otherwise be passed to `setgroups` as group 0, root's group.
    account.groups.resize(static_cast<std::size_t>(count));
    return account;
}

// Starts `arguments` as the server account with stdout and stderr going to `logPath`. Only
// async-signal-safe calls run between fork and exec, since test processes have threads.
pid_t spawnPostgresProgram(const ServerAccount& account, const std::vector<std::string>& arguments,
                           const std::string& logPath, bool dieWithParent) {
    // Built before the fork because `push_back` allocates. The pointers borrow from `arguments`,
    // which the child still has in its copy of the memory until `execv`.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // Taken before the fork so that the child can compare it with `getppid()` and notice a parent
    // that died before the death signal was set.
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("LocalPostgres cannot fork");
    }
    if (child > 0) {
        return child;
    }
    // A Ctrl-C meant for the test program must not stop the server before the program stops it.
    ::setpgid(0, 0);
    // Opened before the user switch, with the caller's rights. Append mode lets initdb and the
    // server share one log; if opening fails, the output stays on the inherited streams.
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (log >= 0) {
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        ::close(log);
    }
    // Groups, then group id, then user id: once `setuid` has given up root, the other two calls
    // would be refused.
    if (account.switchUser && (::setgroups(account.groups.size(), account.groups.data()) != 0 ||
                               ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0)) {
        ::_exit(126);
    }
    // Set after the user switch, which clears it; a crashed test program then takes its server along.
    if (dieWithParent && (::prctl(PR_SET_PDEATHSIG, SIGQUIT) != 0 || ::getppid() != parent)) {
        ::_exit(126);
    }
    ::execv(argv.front(), argv.data());
    ::_exit(127);
}

QString readLog(const QString& path) {
    QFile file(path);
    // Keeps the last 4000 bytes, where the cause of a failure usually stands. An unreadable log
    // gives an empty string, so the caller's own error still gets through.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().right(4000)) : QString();
}

QByteArray readSqlFile(const char* path) {
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(std::string("LocalPostgres cannot read ") + path);
    }
    return file.readAll();
}

}  // namespace

LocalPostgres& LocalPostgres::shared() {
    // If the constructor throws, the static stays uninitialised and the next call tries again.
    static LocalPostgres server;
    return server;
}

LocalPostgres::LocalPostgres() {
    start();
    try {
        createTemplate();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the running
        // server and its folder have to be cleared here.
        stop();
        throw;
    }
}

LocalPostgres::~LocalPostgres() {
    stop();
}

void LocalPostgres::start() {
    const ServerAccount account = serverAccount();
    // The postgres user must reach the folder, which a private TMPDIR of root's may not allow.
    const std::filesystem::path parent =
        account.switchUser ? std::filesystem::path("/tmp") : std::filesystem::temp_directory_path();
    const std::filesystem::path base = parent / "quillox-postgres-XXXXXX";
    // `mkdtemp` overwrites the X's in place, so this string holds the real path afterwards.
    std::string folderTemplate = base.string();
    if (::mkdtemp(folderTemplate.data()) == nullptr) {
        throw std::runtime_error("LocalPostgres cannot create a temporary folder");
    }
    m_folder = QString::fromStdString(folderTemplate);
    // `mkdtemp` makes the folder accessible to its creator alone, so the server account could not
    // create its data in it without this.
    if (account.switchUser && ::chown(folderTemplate.c_str(), account.uid, account.gid) != 0) {
        throw std::runtime_error("LocalPostgres cannot hand its folder to the postgres user");
    }
    const std::string data = folderTemplate + "/data";
    // Kept beside the data folder, not in it, because initdb refuses a folder that already has
    // files.
    const std::string log = folderTemplate + "/server.log";
    const std::string bin = kPostgresBinDir;

    const pid_t initdb = spawnPostgresProgram(account,
                                              {bin + "/initdb", "-D", data, "-U", kSuperuser, "-A", "trust",
                                               "-E", "UTF8", "--locale=C", "--no-sync", "--no-instructions"},
                                              log, false);
    int status = 0;
    ::waitpid(initdb, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("LocalPostgres: initdb failed: " +
                                 readLog(QString::fromStdString(log)).toStdString());
    }

    // `-k` puts the socket in the temporary folder, where `connectionString` looks for it. The
    // settings that give up crash durability gain speed, and the data does not outlive the process
    // anyway.
    m_serverPid =
        spawnPostgresProgram(account,
                             {bin + "/postgres", "-D", data, "-k", folderTemplate, "-c",
                              "listen_addresses=", "-c", "fsync=off", "-c", "synchronous_commit=off", "-c",
                              "full_page_writes=off", "-c", "timezone=UTC", "-c", "max_connections=200"},
                             log, true);
    const QByteArray probe = connectionString(QStringLiteral("postgres"));
    const auto deadline = std::chrono::steady_clock::now() + kServerStartLimit;
    while (PQping(probe.constData()) != PQPING_OK) {
        // `waitpid` with WNOHANG returns 0 while the server runs, so a server that exits early
        // ends the wait at once and not after 30 seconds.
        if (std::chrono::steady_clock::now() > deadline || ::waitpid(m_serverPid, &status, WNOHANG) != 0) {
            // Read before `stop()`, which deletes the folder with the log in it.
            const std::string reason = readLog(QString::fromStdString(log)).toStdString();
            stop();
            throw std::runtime_error("LocalPostgres: the server did not start: " + reason);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void LocalPostgres::stop() {
    // SIGINT asks for a fast shutdown, which ends open sessions and does not wait for clients to
    // leave. Resetting the pid and the folder makes a second call do nothing.
    if (m_serverPid > 0) {
        ::kill(m_serverPid, SIGINT);
        int status = 0;
        ::waitpid(m_serverPid, &status, 0);
        m_serverPid = -1;
    }
    if (!m_folder.isEmpty()) {
        // Takes the error in place of an exception, since this also runs from the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder.toStdString(), ignored);
        m_folder.clear();
    }
}

void LocalPostgres::createTemplate() {
    {
        PgSession admin(connectionString(QStringLiteral("postgres")));
        admin.execute(QStringLiteral("create database %1").arg(QLatin1String(kTemplateDatabase)).toUtf8());
    }
    // No session may stay on the template after this, because PostgreSQL refuses to clone a
    // database that others are connected to.
    PgSession templateDb(connectionString(QString::fromLatin1(kTemplateDatabase)));
    templateDb.execute(readSqlFile(QUILLOX_LOCAL_BACKEND_PRELUDE_SQL));
    templateDb.execute(readSqlFile(QUILLOX_BACKEND_SCHEMA_SQL));
}

QString LocalPostgres::createDatabase() {
    // Guards the counter, so concurrent callers get different names, starting with
    // `quillox_test_1`.
    const std::lock_guard lock(m_mutex);
    const QString name = QStringLiteral("quillox_test_%1").arg(++m_nextDatabase);
    PgSession admin(connectionString(QStringLiteral("postgres")));
    admin.execute(QStringLiteral("create database %1 template %2")
                      .arg(name, QLatin1String(kTemplateDatabase))
                      .toUtf8());
    return name;
}

void LocalPostgres::dropDatabase(const QString& database) {
    PgSession admin(connectionString(QStringLiteral("postgres")));
    // The name comes from the caller and is therefore quoted; dropping a database that is already
    // gone is no error.
    admin.execute("drop database if exists " + PgSession::quoteIdentifier(database) + " with (force)");
}

QByteArray LocalPostgres::connectionString(const QString& database, const QString& user) const {
    // Values in single quotes with \ and ' escaped, as libpq's key=value form wants them.
    const auto quoted = [](const QString& value) {
        QString escaped = value;
        // Backslashes go first. In the other order `a'b` would become `a\'b` and then `a\\'b`,
        // where the quote ends the value early.
        escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
        return QStringLiteral("'%1'").arg(escaped);
    };
    // The host begins with a slash, which libpq takes as a socket folder. The three values go in
    // with one `arg` call, so a `%2` inside a value is left alone.
    return QStringLiteral("host=%1 dbname=%2 user=%3 connect_timeout=10")
        .arg(quoted(m_folder), quoted(database), quoted(user))
        .toUtf8();
}
