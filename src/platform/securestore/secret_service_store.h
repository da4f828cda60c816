#pragma once

#include "platform/securestore/secure_store.h"

#include <QString>

/// The freedesktop.org Secret Service (gnome-keyring, KeePassXC, …) through QtKeychain, which never falls
/// back to storing items in the clear. Items are kept under `service` and the item's name.
///
/// A locked keyring hides its items from a lookup, which then looks like "no such item"; read() asks the
/// Secret Service whether a locked item of that name exists and reports `locked` in that case, so callers
/// never mistake a locked item for a missing one.
class SecretServiceStore final : public SecureStore {
public:
    explicit SecretServiceStore(QString service);

    QCoro::Task<SecureStoreResult<std::optional<QString>>> read(const QString& name) override;
    QCoro::Task<std::optional<SecureStoreError>> write(const QString& name, const QString& text) override;
    QCoro::Task<std::optional<SecureStoreError>> remove(const QString& name) override;

    const QString& service() const { return m_service; }

private:
    QCoro::Task<bool> lockedItemExists(QString name) const;

    QString m_service;
};
