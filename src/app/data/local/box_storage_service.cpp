/*
 * Starts the box store and opens the encrypted common box with a key kept in the keyring. init()
 * sets the folder and the adapters; openCommonBox() then reads or creates the key, opens the box
 * and registers it in the locator. Both pass failures to retryAfterFailure(), which calls them
 * again with a higher count until the limit is reached. Unusable keys and unreadable boxes are
 * kept under another name rather than deleted, and a keyring error ends the attempt without a
 * retry.
 */
#include "data/local/box_storage_service.h"

#include "data/local/box_keyring_error.h"
#include "data/local/box_registrar.h"
#include "data/local/duration_adapter.h"

#include "core/constants/storage_constants.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"

#include "platform/boxstore/box_cipher.h"
#include "platform/boxstore/box_error.h"

#include <QByteArray>
#include <QDateTime>

#include <stdexcept>

namespace {

const QString kServiceLabel = QStringLiteral("LocalStorageService: ");

// Names and calls are made before each co_await: GCC 12 destroys temporaries of a co_await expression
// twice.
QString secureKeyName() {
    return QLatin1String(BoxStorageService::kSecureKeyName);
}

QCoro::Task<std::optional<QString>> readSecureKey(SecureStore& keyring) {
    QCoro::Task<SecureStoreResult<std::optional<QString>>> reading = keyring.read(secureKeyName());
    const SecureStoreResult<std::optional<QString>> read = co_await reading;
    // A failed read throws, while a successful one may still hold no text; only the latter lets
    // the caller create a new key.
    if (!read.isOk()) {
        throw BoxKeyringError(QStringLiteral("read"), read.error());
    }
    co_return read.value();
}

// Exactly 32 bytes in URL-safe Base64; nothing for any other text.
std::optional<QByteArray> decodeKey(const QString& text) {
    // Rejected before toLatin1(), whose result is undefined for characters outside Latin-1.
    for (const QChar c : text) {
        if (c.unicode() > 0x7f) {
            return std::nullopt;
        }
    }
    // Without the abort option invalid characters would be skipped, and a damaged text could
    // decode to some other key.
    auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != BoxCipher::kKeySize) {
        BoxCipher::erase(decoded.decoded);
        return std::nullopt;
    }
    return std::move(decoded.decoded);
}

// An unusable key text is kept under a name of its own before its item is cleared for a new key.
QCoro::Task<QString> setInvalidKeyAside(SecureStore& keyring, QString text) {
    // The time in milliseconds gives copies set aside at different moments names of their own.
    const QString asideName =
        QStringLiteral("%1.unreadable-%2")
            .arg(QLatin1String(BoxStorageService::kSecureKeyName),
                 QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'")));
    // The copy must be stored before the item is removed; if the write fails, the throw leaves the
    // original in place.
    QCoro::Task<std::optional<SecureStoreError>> writing = keyring.write(asideName, text);
    const std::optional<SecureStoreError> written = co_await writing;
    if (written) {
        throw BoxKeyringError(QStringLiteral("keep aside"), *written);
    }
    QCoro::Task<std::optional<SecureStoreError>> removing = keyring.remove(secureKeyName());
    const std::optional<SecureStoreError> removed = co_await removing;
    if (removed) {
        throw BoxKeyringError(QStringLiteral("clear"), *removed);
    }
    co_return asideName;
}

bool contentCannotBeRead(const BoxError& error) {
    // These kinds say that the content does not fit the key or is damaged. For other kinds
    // openSealedBox() rethrows and leaves the files where they are.
    return error.kind() == BoxError::Kind::wrongKey || error.kind() == BoxError::Kind::cipherMismatch ||
           error.kind() == BoxError::Kind::corrupt;
}

}  // namespace

std::shared_ptr<Box> BoxStorageService::openSealedBox(BoxStore& store, const QString& name,
                                                      const BoxCipher& cipher) {
    QString reason;
    try {
        return store.openBox(name, cipher);
    } catch (const BoxError& error) {
        if (!contentCannotBeRead(error)) {
            throw;
        }
        // Copied because the exception object is gone after the handler, while the log entry below
        // needs its text.
        reason = QString::fromUtf8(error.what());
    }
    const QString asideName = store.setBoxAside(name);
    logError(kServiceLabel +
             QStringLiteral("the box \"%1\" cannot be opened with the stored key (%2); its files "
                            "were kept as the box \"%3\" and a fresh box was started")
                 .arg(name, reason, asideName));
    // A second failure is not caught here and reaches the caller.
    return store.openBox(name, cipher);
}

QCoro::Task<> BoxStorageService::init(int retryCount, BoxStorageContext context) {
    const QString folder = context.applicationSupportPath();
    // Checked outside the try block, so a missing folder is thrown at once and not retried.
    if (folder.isEmpty()) {
        throw std::runtime_error(
            (kServiceLabel + QStringLiteral("there is no application-support folder")).toStdString());
    }
    std::exception_ptr failure;
    try {
        context.store->init(folder);
        registerAdapters(*context.store);
    } catch (...) {
        // co_await is not allowed inside a catch handler, so the exception is carried out of it
        // and handled below.
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    // The box files stay: a store that did not start says nothing about what the files hold.
    // Built outside the co_await: GCC 12 destroys temporaries of a co_await expression twice.
    std::function<QCoro::Task<>()> retry = [retryCount, context] { return init(retryCount + 1, context); };
    QCoro::Task<> retried =
        retryAfterFailure(retryCount, QStringLiteral("initialize the store"), failure, std::move(retry));
    // Awaited outside the try block, so the final error of a nested attempt passes straight
    // through the outer ones instead of starting their retries again.
    co_await retried;
}

void BoxStorageService::registerAdapters(BoxStore& store) {
    BoxRegistrar::registerAdapters(store);
    // Asked first because registering a type id twice throws.
    if (!store.isAdapterRegistered(DurationAdapter::kTypeId)) {
        store.registerAdapter(std::make_shared<DurationAdapter>());
    }
}

QCoro::Task<> BoxStorageService::openCommonBox(int retryCount, BoxStorageContext context) {
    std::exception_ptr failure;
    try {
        co_await openCommonBoxOnce(context);
    } catch (const BoxKeyringError& error) {
        // Trying again at once changes nothing and would only repeat unlock prompts; nothing was changed.
        logError(QString::fromUtf8(error.what()));
        // This handler stands before the catch-all, which would otherwise send keyring errors into
        // the retry.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    std::function<QCoro::Task<>()> retry = [retryCount, context] {
        return openCommonBox(retryCount + 1, context);
    };
    QCoro::Task<> retried =
        retryAfterFailure(retryCount, QStringLiteral("open the common box"), failure, std::move(retry));
    co_await retried;
}

// One attempt without retries. `context` is a reference into the caller's coroutine frame, which
// stays alive because openCommonBox() awaits this task.
QCoro::Task<> BoxStorageService::openCommonBoxOnce(BoxStorageContext& context) {
    SecureStore& keyring = *context.secureStore;
    std::optional<QString> keyText = co_await readSecureKey(keyring);
    // Reached only after the keyring answered, so a keyring that cannot be read does not lead to a
    // new key replacing the stored one.
    if (!keyText) {
        QByteArray key = BoxCipher::generateKey();
        // 32 key bytes become 44 characters, the last one a padding "=".
        QString text = QString::fromLatin1(key.toBase64(QByteArray::Base64UrlEncoding));
        BoxCipher::erase(key);
        QCoro::Task<std::optional<SecureStoreError>> writing = keyring.write(secureKeyName(), text);
        const std::optional<SecureStoreError> written = co_await writing;
        if (written) {
            throw BoxKeyringError(QStringLiteral("store"), *written);
        }
        logInfo(kServiceLabel + QStringLiteral("a new key for the common box was stored in the keyring"));
        // The key is read back and that text is used, so a keyring that did not keep it is noticed
        // before a box is sealed with a key that would be lost.
        keyText = co_await readSecureKey(keyring);
        if (!keyText) {
            throw std::runtime_error(
                (kServiceLabel +
                 QStringLiteral("the new box key is not in the keyring right after it was stored"))
                    .toStdString());
        }
    }

    std::optional<QByteArray> key = decodeKey(*keyText);
    if (!key) {
        const QString asideName = co_await setInvalidKeyAside(keyring, *keyText);
        // The throw leads to the next attempt, which finds the item cleared and creates a new key.
        // If the old box then cannot be read with it, openSealedBox() sets that box aside.
        throw std::runtime_error(
            (kServiceLabel + QStringLiteral("the stored box key is no 32-byte key in URL-safe "
                                            "Base64; it was kept in the keyring as \"%1\"")
                                 .arg(asideName))
                .toStdString());
    }
    const BoxCipher cipher(*key);
    BoxCipher::erase(*key);

    std::shared_ptr<Box> box = openSealedBox(*context.store, StorageConstants::commonStorage(), cipher);
    // An existing registration is left as it is. A new one captures the shared pointer, so the box
    // lives at least as long as the registered factory.
    if (!context.locator->isRegistered<Box>()) {
        context.locator->registerLazySingleton<Box>([box] { return box; });
    }
}

// Logs the failure and either runs `operation`, which carries the raised count, or gives up with a
// std::runtime_error holding the last failure's text. There is no delay between attempts.
QCoro::Task<> BoxStorageService::retryAfterFailure(int retryCount, QString step, std::exception_ptr failure,
                                                   std::function<QCoro::Task<>()> operation) {
    const QString lastFailure = exceptionText(failure);
    logError(kServiceLabel + QStringLiteral("Failed to %1 (attempt %2): %3")
                                 .arg(step, QString::number(retryCount + 1), lastFailure));
    // The count starts at 0 for a first attempt, so the limit covers repeats only: with a limit of
    // 3, counts 0 to 3 run and the failure at count 3 throws, as 3 + 1 > 3.
    if (retryCount + 1 > kMaxRetries) {
        const QString message =
            kServiceLabel + QStringLiteral("Failed to initialize the store after %1 retries: %2")
                                .arg(kMaxRetries)
                                .arg(lastFailure);
        logError(message);
        throw std::runtime_error(message.toStdString());
    }
    co_await operation();
}
