/*
 * Keeps texts in the desktop's keyring through QtKeychain, with one job object per operation and
 * coroutines that suspend until the job has finished. Reading, writing and removing share a path:
 * newJob() sets the job up, run() starts it and waits, and errorOf() sorts a failure into
 * unavailable, denied or failed. Reading goes one step further when no entry is found: it asks the
 * Secret Service over D-Bus whether a locked item matches, so that a locked keyring is not taken
 * for a missing text.
 */
#include "platform/securestore/secret_service_store.h"

#include <QCoroDBusPendingCall>
#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QMap>
#include <QMetaObject>

#include <qt6keychain/keychain.h>

#include <memory>

namespace {

constexpr char kSecretsService[] = "org.freedesktop.secrets";
constexpr char kSecretsPath[] = "/org/freedesktop/secrets";
constexpr char kSecretsInterface[] = "org.freedesktop.Secret.Service";
// QtKeychain keeps an item under these two attributes in the Secret Service.
constexpr char kNameAttribute[] = "user";
constexpr char kServiceAttribute[] = "server";

// Deletes from the event loop: a coroutine may resume inside the job's own finished signal, where
// deleting the job at once would destroy the sender in the middle of its emission.
struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};
template <typename Job>
using JobHandle = std::unique_ptr<Job, LaterDeleter>;

template <typename Job>
JobHandle<Job> newJob(const QString& service, const QString& name) {
    JobHandle<Job> job(new Job(service));
    // By default a job deletes itself once finished, but the callers still read its error and text
    // then; the handle deletes it instead.
    job->setAutoDelete(false);
    // Without a usable keyring the job fails rather than storing the text unencrypted.
    job->setInsecureFallback(false);
    job->setKey(name);
    return job;
}

// A job may finish inside start(); starting it from the event loop lets the await connect first.
QCoro::Task<> run(QKeychain::Job* job) {
    // `job` is only borrowed: the caller's handle has to live until this task ends.
    QMetaObject::invokeMethod(job, &QKeychain::Job::start, Qt::QueuedConnection);
    co_await qCoro(job, &QKeychain::Job::finished);
}

SecureStoreError errorOf(const QKeychain::Job& job) {
    using Kind = SecureStoreError::Kind;
    switch (job.error()) {
        case QKeychain::NoBackendAvailable:
        case QKeychain::NotImplemented:
            return {Kind::unavailable, job.errorString()};
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
            return {Kind::denied, job.errorString()};
        default:
            break;
    }
    // With no session bus the Secret Service cannot be reached, so an otherwise unspecific error
    // counts as unavailable rather than failed.
    if (!QDBusConnection::sessionBus().isConnected()) {
        return {Kind::unavailable, job.errorString()};
    }
    return {Kind::failed, job.errorString()};
}

}  // namespace

SecretServiceStore::SecretServiceStore(QString service) : m_service(std::move(service)) {}

// Gives the text, an empty optional when no item is found, or an error. The store must outlive the
// task, since lockedItemExists() uses m_service after the first wait.
QCoro::Task<SecureStoreResult<std::optional<QString>>> SecretServiceStore::read(const QString& name) {
    // Copied before the first suspension: the caller's text need not outlive it.
    const QString itemName = name;
    const auto job = newJob<QKeychain::ReadPasswordJob>(m_service, itemName);
    co_await run(job.get());
    if (job->error() == QKeychain::NoError) {
        co_return std::optional<QString>(job->textData());
    }
    if (job->error() != QKeychain::EntryNotFound) {
        co_return errorOf(*job);
    }
    const bool locked = co_await lockedItemExists(itemName);
    if (locked) {
        co_return SecureStoreError{SecureStoreError::Kind::locked,
                                   QStringLiteral("the keyring that holds \"%1\" is locked").arg(itemName)};
    }
    co_return std::optional<QString>();
}

QCoro::Task<std::optional<SecureStoreError>> SecretServiceStore::write(const QString& name,
                                                                       const QString& text) {
    // The job gets the name and the text before the first suspension, so neither reference is used
    // after it.
    const auto job = newJob<QKeychain::WritePasswordJob>(m_service, name);
    job->setTextData(text);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError) {
        co_return errorOf(*job);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<SecureStoreError>> SecretServiceStore::remove(const QString& name) {
    const auto job = newJob<QKeychain::DeletePasswordJob>(m_service, name);
    co_await run(job.get());
    // A missing entry counts as removed, so removing the same name twice gives no error.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        co_return errorOf(*job);
    }
    co_return std::nullopt;
}

// Takes `name` by value, so the coroutine holds its own copy across the wait.
QCoro::Task<bool> SecretServiceStore::lockedItemExists(QString name) const {
    using Attributes = QMap<QString, QString>;
    // Qt D-Bus can marshal the map only once its type is registered; the static does this a single
    // time.
    static const QMetaType registered = qDBusRegisterMetaType<Attributes>();
    Q_UNUSED(registered);

    QDBusMessage search =
        QDBusMessage::createMethodCall(QLatin1String(kSecretsService), QLatin1String(kSecretsPath),
                                       QLatin1String(kSecretsInterface), QStringLiteral("SearchItems"));
    search << QVariant::fromValue(
        Attributes{{QLatin1String(kNameAttribute), name}, {QLatin1String(kServiceAttribute), m_service}});
    // The call is made before the co_await: GCC 12 destroys temporaries of a co_await expression twice.
    const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(search);
    const QDBusMessage reply = co_await pending;
    // Without an answer there is nothing to add to what QtKeychain said.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
        co_return false;
    }
    // SearchItems answers with two lists of paths, the unlocked items and then the locked ones. An
    // empty first list with one path in the second gives true, and read() then reports `locked`.
    const auto locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
    co_return !locked.isEmpty();
}
