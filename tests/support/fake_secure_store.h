#pragma once

#include "platform/securestore/secure_store.h"

#include <QHash>
#include <QString>

#include <optional>

/// An in-memory credential store for the failures a real keyring cannot be made to show: errors on
/// demand, and writes that report success but keep nothing.
class FakeSecureStore final : public SecureStore {
public:
    QHash<QString, QString> items;
    std::optional<SecureStoreError> readError;
    std::optional<SecureStoreError> writeError;
    std::optional<SecureStoreError> removeError;
    bool forgetWrites = false;
    int writeCount = 0;
    int removeCount = 0;

    QCoro::Task<SecureStoreResult<std::optional<QString>>> read(const QString& name) override {
        if (readError) {
            co_return *readError;
        }
        co_return items.contains(name) ? std::optional(items.value(name)) : std::nullopt;
    }

    QCoro::Task<std::optional<SecureStoreError>> write(const QString& name, const QString& text) override {
        ++writeCount;
        if (writeError) {
            co_return writeError;
        }
        if (!forgetWrites) {
            items.insert(name, text);
        }
        co_return std::nullopt;
    }

    QCoro::Task<std::optional<SecureStoreError>> remove(const QString& name) override {
        ++removeCount;
        if (removeError) {
            co_return removeError;
        }
        items.remove(name);
        co_return std::nullopt;
    }
};
