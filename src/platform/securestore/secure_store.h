#pragma once

#include "platform/securestore/secure_store_error.h"
#include "platform/securestore/secure_store_result.h"

#include <QCoroTask>
#include <QString>

#include <optional>

/// Text items kept by the desktop's credential store under names of our own. None of the operations
/// throws; each says what went wrong instead.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    /// The store of this desktop: the Secret Service through QtKeychain, under the service "quillox".
    static SecureStore& platformDefault();

    /// The item's text; nothing only when no such item exists (a locked item is an error, not absent).
    virtual QCoro::Task<SecureStoreResult<std::optional<QString>>> read(const QString& name) = 0;
    /// Stores `text` under `name`, replacing an item of that name; nothing on success, else the error.
    virtual QCoro::Task<std::optional<SecureStoreError>> write(const QString& name, const QString& text) = 0;
    /// Deletes the item `name`, and no other; nothing on success, also when there was no such item.
    virtual QCoro::Task<std::optional<SecureStoreError>> remove(const QString& name) = 0;
};
