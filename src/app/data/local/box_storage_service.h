#pragma once

#include "data/local/box_storage_context.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

/// Prepares the box store at start-up and opens the encrypted common box with its key from the keyring.
///
/// No failure here deletes anything the user made: a box that does not open under the stored key is
/// renamed aside and a fresh one started beside it; a keyring that cannot be reached or is locked stops
/// the opening with nothing changed; a key is generated only when the keyring says there is none.
class BoxStorageService {
public:
    /// The keyring item that holds the common box's key: 32 bytes in URL-safe Base64 with padding.
    static constexpr char kSecureKeyName[] = "secureKey";
    static constexpr int kMaxRetries = 3;

    /// Makes the application-support folder the store's home and registers the record adapters. A failure
    /// is retried up to three times; the fourth throws, naming the local storage service and its retries.
    /// No application-support folder throws at once.
    static QCoro::Task<> init(int retryCount = 0, BoxStorageContext context = {});
    /// Opens the common box under the key in the keyring (making and storing a key when the keyring has
    /// none) and registers it in the container as the Box. Throws BoxKeyringError at once when the keyring
    /// cannot be read or written; other failures are retried as in init().
    static QCoro::Task<> openCommonBox(int retryCount = 0, BoxStorageContext context = {});

    /// The box `name` sealed with `cipher`. A box whose files cannot be opened with it (another key, a
    /// plain box, damaged files) is renamed aside, never deleted, the renaming logged as an error, and a
    /// fresh box started beside it. Throws BoxError for other failures.
    static std::shared_ptr<Box> openSealedBox(BoxStore& store, const QString& name, const BoxCipher& cipher);

private:
    static void registerAdapters(BoxStore& store);
    /// Logs the failed attempt `retryCount` of `step` and runs `operation` again, or throws once the
    /// retries are spent.
    static QCoro::Task<> retryAfterFailure(int retryCount, QString step, std::exception_ptr failure,
                                           std::function<QCoro::Task<>()> operation);
    static QCoro::Task<> openCommonBoxOnce(BoxStorageContext& context);
};
