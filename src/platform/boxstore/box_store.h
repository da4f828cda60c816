#pragma once

#include "platform/boxstore/adapter_registry.h"
#include "platform/boxstore/box.h"
#include "platform/boxstore/box_cipher.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

/// Named boxes in one folder, one file each, and the record adapters their values are written with.
/// Box names are letters, digits, '_', '-' and '.', starting with a letter or digit. UI thread only.
class BoxStore {
public:
    BoxStore() = default;
    /// Closes every box that is still open.
    ~BoxStore();
    BoxStore(const BoxStore&) = delete;
    BoxStore& operator=(const BoxStore&) = delete;

    /// The process-wide store.
    static BoxStore& global();

    /// Keeps the boxes in `homePath` from now on, creating the folder; throws BoxError (io) when that
    /// cannot be done.
    void init(const QString& homePath);
    bool isInitialized() const { return !m_homePath.isEmpty(); }
    const QString& homePath() const { return m_homePath; }

    /// Throws BoxError (adapter) when the type id or the record type is taken.
    void registerAdapter(std::shared_ptr<const TypeAdapter> adapter);
    bool isAdapterRegistered(quint32 typeId) const { return m_adapters.isRegistered(typeId); }
    const AdapterRegistry& adapters() const { return m_adapters; }

    /// The box `name`: the one already open, else opened or created now with `cipher` (none: a plain box).
    /// Throws what Box's constructor throws; BoxError (cipherMismatch) when the open box is encrypted
    /// differently; (invalidArgument) for a bad name or before init().
    std::shared_ptr<Box> openBox(const QString& name, std::optional<BoxCipher> cipher = std::nullopt);
    bool isBoxOpen(const QString& name) const;
    /// The open box `name`; null when it is not open.
    std::shared_ptr<Box> box(const QString& name) const;
    void closeBox(const QString& name);
    void closeAll();

    /// The file of box `name`.
    QString boxPath(const QString& name) const;
    bool boxExists(const QString& name) const;
    /// Closes box `name` and renames its files (never deleting them) to those of a box named
    /// "<name>.unreadable-<UTC time>", which it returns; openBox with that name opens the old content.
    /// Throws BoxError (io) when the files cannot be renamed; they are then where they were.
    QString setBoxAside(const QString& name);

private:
    static QString fileKey(const QString& name);
    QString pathFor(const QString& fileName) const;

    QString m_homePath;
    AdapterRegistry m_adapters;
    QHash<QString, std::shared_ptr<Box>> m_open;
};
