/*
 * Stores typed values as encoded, optionally sealed blobs in a SQLite file, with a memory cache in
 * front. Opening brings the schema up to date and compares the given cipher with what the file
 * records. A put encodes, writes and then caches; a get tries the cache and decodes from the file
 * on a miss. Closing drops the database pointer, which requireOpen tests at the start of the
 * public calls that use entries.
 */
#include "platform/boxstore/box.h"

#include "platform/boxstore/adapter_registry.h"
#include "platform/boxstore/box_error.h"
#include "platform/boxstore/box_range_error.h"
#include "platform/boxstore/box_reader.h"
#include "platform/boxstore/box_writer.h"
#include "platform/boxstore/scoped_transaction.h"
#include "platform/boxstore/sqlite_database.h"

#include <QDateTime>
#include <QFile>

namespace {

// Applied in order at open; a box's user_version is the number of files applied to it.
const char* const kSchemaFiles[] = {":/schema/box_v1.sql"};
// Listing another file raises the version by itself. Files already listed must keep their places,
// because a box's stored version is the index of the next file to apply.
constexpr int kSchemaVersion = static_cast<int>(std::size(kSchemaFiles));

const QString kCipherNone = QStringLiteral("none");
const QString kCipherAesGcm = QStringLiteral("aes-256-gcm");
// Sealed into `meta` when an encrypted box is made and opened again by checkCipher. Changing
// either constant would make existing encrypted boxes report a wrong key.
const QByteArray kKeyCheckPlain = QByteArrayLiteral("quillox box key check");
const QByteArray kKeyCheckData = QByteArrayLiteral("meta:key_check");
// SQLite's page cache per box, in KiB; its default is 2 MB, which a single long value fills.
constexpr int kPageCacheKiB = 512;

// What a sealed value is bound to: the box and the entry, so that it opens nowhere else. A name holds
// no NUL, which keeps the two apart.
QByteArray associatedData(const QByteArray& box, const QString& key) {
    // For the seal name `notes` and the key `k1` this gives `box:notes`, one zero byte and
    // `entry:k1`.
    return QByteArrayLiteral("box:") + box + '\0' + QByteArrayLiteral("entry:") + key.toUtf8();
}

// What values were bound to before they named their box; they still open, and are sealed the new way
// when next written.
QByteArray associatedDataOfEntryOnly(const QString& key) {
    return QByteArrayLiteral("entry:") + key.toUtf8();
}

QString readSchemaFile(const char* path) {
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly)) {
        throw BoxError(BoxError::Kind::io,
                       QStringLiteral("the box schema %1 is missing").arg(QLatin1String(path)));
    }
    return QString::fromUtf8(file.readAll());
}

void putMeta(SqliteDatabase& database, const char* name, const QByteArray& value) {
    database.prepare("INSERT INTO meta (name, value) VALUES (?1, ?2)")
        .bind(1, QString::fromLatin1(name))
        .bind(2, value)
        .run();
}

std::optional<QByteArray> meta(SqliteDatabase& database, const char* name) {
    SqliteStatement statement = database.prepare("SELECT value FROM meta WHERE name = ?1");
    statement.bind(1, QString::fromLatin1(name));
    if (!statement.step()) {
        return std::nullopt;
    }
    return statement.blobColumn(0);
}

}  // namespace

Box::Box(const QString& name, const QString& path, std::optional<BoxCipher> cipher,
         const AdapterRegistry& adapters)
    : m_name(name), m_path(path), m_cipher(std::move(cipher)), m_adapters(adapters) {
    m_database = std::make_unique<SqliteDatabase>(path);
    try {
        // WAL with full sync: a committed write survives a crash of the process and of the machine.
        m_database->execute(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; "
                                           "PRAGMA cache_size = -%1;")
                                .arg(kPageCacheKiB));
        // The order matters: applySchema writes the rows checkCipher reads, and readSealName may
        // write a row, which must not happen under a wrong key.
        applySchema();
        checkCipher();
        readSealName();
    } catch (...) {
        m_database.reset();
        throw;
    }
}

// Defined here because the header only forward-declares SqliteDatabase, and unique_ptr needs the
// whole type to delete it.
Box::~Box() = default;

void Box::applySchema() {
    SqliteStatement versionQuery = m_database->prepare("PRAGMA user_version");
    versionQuery.step();
    const qint64 version = versionQuery.integerColumn(0);
    if (version > kSchemaVersion) {
        throw BoxError(BoxError::Kind::unsupportedVersion,
                       QStringLiteral("%1 has box format %2; this store reads up to %3")
                           .arg(m_path)
                           .arg(version)
                           .arg(kSchemaVersion));
    }
    if (version == kSchemaVersion) {
        return;
    }
    // Schema, meta rows and version number are committed together, so a crash in between leaves
    // the old version and the next open starts again from there.
    ScopedTransaction transaction(*m_database);
    // A new file has version 0, so with one schema file the loop applies index 0 and ends.
    for (qint64 next = version; next < kSchemaVersion; ++next) {
        m_database->execute(readSchemaFile(kSchemaFiles[next]));
    }
    if (version == 0) {
        putMeta(*m_database, "cipher", (m_cipher ? kCipherAesGcm : kCipherNone).toUtf8());
        putMeta(*m_database, "key_check",
                m_cipher ? m_cipher->seal(kKeyCheckPlain, kKeyCheckData) : QByteArray());
    }
    m_database->execute(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    transaction.commit();
}

void Box::checkCipher() {
    // A missing row becomes empty text, which matches neither cipher name and is reported as
    // corrupt.
    const QString stored = QString::fromUtf8(meta(*m_database, "cipher").value_or(QByteArray()));
    if (stored != kCipherNone && stored != kCipherAesGcm) {
        throw BoxError(BoxError::Kind::corrupt, QStringLiteral("%1 names no known cipher").arg(m_path));
    }
    if ((stored == kCipherAesGcm) != m_cipher.has_value()) {
        throw BoxError(BoxError::Kind::cipherMismatch,
                       stored == kCipherAesGcm
                           ? QStringLiteral("%1 is encrypted and no key was given").arg(m_path)
                           : QStringLiteral("%1 is not encrypted").arg(m_path));
    }
    // Only whether it opens counts, as the tag cannot match under another key. A missing row is
    // too short to open, so it also ends as wrongKey.
    if (m_cipher && !m_cipher->open(meta(*m_database, "key_check").value_or(QByteArray()), kKeyCheckData)) {
        throw BoxError(BoxError::Kind::wrongKey,
                       QStringLiteral("%1 was written under another key").arg(m_path));
    }
}

void Box::readSealName() {
    if (const std::optional<QByteArray> stored = meta(*m_database, "seal_name")) {
        m_sealName = *stored;
        return;
    }
    // Made before values named their box: it is named for good now.
    m_sealName = m_name.toLower().toUtf8();
    // A new box comes through here too, on its first open. One opened as `Notes` stores `notes`,
    // and later opens use that text whatever name they are given.
    putMeta(*m_database, "seal_name", m_sealName);
}

void Box::requireOpen() const {
    if (!m_database) {
        throw BoxError(BoxError::Kind::closed, QStringLiteral("the box %1 is closed").arg(m_name));
    }
}

QByteArray Box::encode(const QString& key, const BoxValue& value) const {
    BoxWriter writer(m_adapters);
    writer.writeValue(value);
    return m_cipher ? m_cipher->seal(writer.bytes(), associatedData(m_sealName, key)) : writer.takeBytes();
}

BoxValue Box::decode(const QString& key, const QByteArray& stored) const {
    const auto unreadable = [&](const QString& why) {
        return BoxError(
            BoxError::Kind::unreadableValue,
            QStringLiteral("the value under \"%1\" in the box %2 cannot be read: %3").arg(key, m_name, why));
    };
    QByteArray plain;
    if (m_cipher) {
        // The current binding is tried first, then the older one. Without the second try, values
        // not rewritten since would be reported as unreadable.
        std::optional<QByteArray> opened = m_cipher->open(stored, associatedData(m_sealName, key));
        if (!opened) {
            opened = m_cipher->open(stored, associatedDataOfEntryOnly(key));
        }
        if (!opened) {
            throw unreadable(QStringLiteral("it does not open under the box key"));
        }
        plain = std::move(*opened);
    } else {
        plain = stored;
    }
    try {
        BoxReader reader(plain, m_adapters);
        BoxValue value = reader.readValue();
        // Leftover bytes mean the value was not understood in full, so it is refused. The catch
        // below turns this error into unreadableValue.
        if (!reader.atEnd()) {
            throw BoxError(BoxError::Kind::format,
                           QStringLiteral("%1 bytes follow the value").arg(reader.remaining()));
        }
        return value;
    } catch (const BoxRangeError& error) {
        throw unreadable(QString::fromUtf8(error.what()));
    } catch (const BoxError& error) {
        throw unreadable(QString::fromUtf8(error.what()));
    }
}

// Looks only for the row and decodes nothing, so it can be true for a key whose get() throws.
bool Box::containsKey(const QString& key) const {
    requireOpen();
    if (m_cache.contains(key)) {
        return true;
    }
    SqliteStatement statement = m_database->prepare("SELECT 1 FROM entries WHERE key = ?1");
    statement.bind(1, key);
    return statement.step();
}

BoxValue Box::get(const QString& key) const {
    requireOpen();
    if (const auto it = m_cache.constFind(key); it != m_cache.constEnd()) {
        return *it;
    }
    SqliteStatement statement = m_database->prepare("SELECT value FROM entries WHERE key = ?1");
    statement.bind(1, key);
    if (!statement.step()) {
        // Absence is not cached, so the next call asks the file again. containsKey tells an absent
        // key from a stored null.
        return {};
    }
    const QByteArray stored = statement.blobColumn(0);
    BoxValue value = decode(key, stored);
    keepInMemory(key, value, stored.size());
    return value;
}

void Box::put(const QString& key, const BoxValue& value) {
    requireOpen();
    // Encoding comes before the write and caching after it: a throw from either step leaves the
    // cached value in line with the file.
    const QByteArray stored = encode(key, value);
    m_database
        ->prepare(
            "INSERT INTO entries (key, value) VALUES (?1, ?2) "
            "ON CONFLICT (key) DO UPDATE SET value = excluded.value")
        .bind(1, key)
        .bind(2, stored)
        .run();
    keepInMemory(key, value, stored.size());
}

// The limit applies to stored bytes, which for a sealed value include 28 of nonce and tag: 65,508
// encoded bytes are still kept, 65,509 are not.
void Box::keepInMemory(const QString& key, const BoxValue& value, qsizetype storedBytes) const {
    if (storedBytes <= kMaxKeptValueBytes) {
        m_cache.insert(key, value);
    } else {
        // Needed when a long value replaces a short one; otherwise get() would go on returning the
        // old one.
        m_cache.remove(key);
    }
}

void Box::remove(const QString& key) {
    requireOpen();
    m_database->prepare("DELETE FROM entries WHERE key = ?1").bind(1, key).run();
    m_cache.remove(key);
}

QStringList Box::keys() const {
    requireOpen();
    QStringList keys;
    SqliteStatement statement = m_database->prepare("SELECT key FROM entries ORDER BY key");
    while (statement.step()) {
        keys.append(statement.textColumn(0));
    }
    return keys;
}

bool Box::setAside(const QString& key) {
    requireOpen();
    // The insert and the delete share one transaction, so the value is never lost or present in
    // both tables after a crash.
    ScopedTransaction transaction(*m_database);
    QByteArray stored;
    {
        SqliteStatement select = m_database->prepare("SELECT value FROM entries WHERE key = ?1");
        select.bind(1, key);
        if (!select.step()) {
            return false;
        }
        // The bytes are moved without decoding, so this works for values that get() cannot read.
        // They stay bound to their key, which is why original_key is needed to open them later.
        stored = select.blobColumn(0);
    }
    m_database->prepare("INSERT INTO set_aside (original_key, set_aside_at, value) VALUES (?1, ?2, ?3)")
        .bind(1, key)
        .bind(2, QDateTime::currentMSecsSinceEpoch())
        .bind(3, stored)
        .run();
    m_database->prepare("DELETE FROM entries WHERE key = ?1").bind(1, key).run();
    transaction.commit();
    m_cache.remove(key);
    return true;
}

QList<Box::SetAsideValue> Box::setAsideValues() const {
    requireOpen();
    QList<SetAsideValue> values;
    SqliteStatement statement =
        m_database->prepare("SELECT original_key, set_aside_at, value FROM set_aside ORDER BY id");
    while (statement.step()) {
        SetAsideValue entry{statement.textColumn(0), statement.integerColumn(1), std::nullopt};
        // An unreadable value stays in the list with its key and time, only without its content.
        try {
            entry.value = decode(entry.originalKey, statement.blobColumn(2));
        } catch (const BoxError&) {
        }
        values.append(std::move(entry));
    }
    return values;
}

// May be called twice. Clearing the cache also drops the decoded values from the box's memory.
void Box::close() {
    m_database.reset();
    m_cache.clear();
}
