#pragma once

#include "platform/boxstore/box_cipher.h"
#include "platform/boxstore/box_value.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class AdapterRegistry;
class SqliteDatabase;

/// One named box: typed values by text key in one SQLite file. Every write is its own transaction, so a
/// crash loses at most the write in flight. With a cipher every stored value is sealed under the box key
/// with its key name as associated data; without one values are stored as encoded. Values read or written
/// are kept in memory, up to kMaxKeptValueBytes stored bytes each: a longer one (a long chat) is read from
/// the file again when asked for, as its reader keeps its own form of it. UI thread only.
class Box {
public:
    static constexpr qsizetype kMaxKeptValueBytes = 64 * 1024;

    /// A value that setAside took out of reach of get().
    struct SetAsideValue {
        QString originalKey;
        qint64 setAsideAtMs = 0;
        /// The value as it was stored; nothing when it still cannot be read.
        std::optional<BoxValue> value;
    };

    /// Opens or creates the box file at `path`. Throws BoxError: `wrongKey` when the box was written under
    /// another key, `cipherMismatch` when it is encrypted and no cipher is given or the other way round,
    /// `corrupt` for a file that is no box, `unsupportedVersion` for a newer box, `io` otherwise.
    Box(const QString& name, const QString& path, std::optional<BoxCipher> cipher,
        const AdapterRegistry& adapters);
    ~Box();
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    const QString& name() const { return m_name; }
    const QString& path() const { return m_path; }
    bool isEncrypted() const { return m_cipher.has_value(); }
    /// The cipher the box's values are sealed with; nothing for a plain box. Other boxes sealed under the
    /// same key are opened with it.
    const std::optional<BoxCipher>& cipher() const { return m_cipher; }
    bool isOpen() const { return m_database != nullptr; }

    bool containsKey(const QString& key) const;
    /// The value under `key`; null when there is none. Throws BoxError (unreadableValue) when the stored
    /// bytes cannot be opened or decoded, (closed) after close().
    BoxValue get(const QString& key) const;
    /// Stores `value` under `key` and returns once it is committed. Throws BoxError; the stored value is
    /// then unchanged.
    void put(const QString& key, const BoxValue& value);
    void remove(const QString& key);
    QStringList keys() const;
    /// Moves the stored bytes under `key` aside, unchanged: get() no longer sees them, setAsideValues()
    /// still does. False when nothing is stored under `key`.
    bool setAside(const QString& key);
    QList<SetAsideValue> setAsideValues() const;

    /// Closes the file; later calls throw BoxError (closed). Nothing is lost: every write is committed.
    void close();

private:
    void requireOpen() const;
    void applySchema();
    void checkCipher();
    void readSealName();
    BoxValue decode(const QString& key, const QByteArray& stored) const;
    QByteArray encode(const QString& key, const BoxValue& value) const;
    void keepInMemory(const QString& key, const BoxValue& value, qsizetype storedBytes) const;

    QString m_name;
    /// The box its values are sealed for: its name when it was made, kept as it is set aside.
    QByteArray m_sealName;
    QString m_path;
    std::optional<BoxCipher> m_cipher;
    const AdapterRegistry& m_adapters;
    std::unique_ptr<SqliteDatabase> m_database;
    mutable QHash<QString, BoxValue> m_cache;
};
