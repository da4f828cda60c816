/*
 * Drives boxes through a BoxStore on a temporary folder and checks what lands on disk and how
 * failures are told. Several tests work in three steps: write through the store, close or restart
 * it, then look at or alter the file directly with SQLite before opening it again. Closing first
 * matters, because an open box may answer from memory. Failures are compared by the kind of the
 * BoxError thrown.
 */
#include "platform/boxstore/box.h"
#include "platform/boxstore/box_error.h"
#include "platform/boxstore/box_store.h"
#include "platform/boxstore/box_writer.h"

#include "support/box_file_tamper.h"
#include "test_records.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QByteArray kBoxKey(32, '\x11');

// Runs the action and hands back the kind of the BoxError it throws; other exceptions pass
// through. The io at the end just satisfies the return type: the failure is recorded by then, so a
// test that expects io fails as well when nothing is thrown.
BoxError::Kind errorKind(const std::function<void()>& action) {
    try {
        action();
    } catch (const BoxError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no BoxError";
    return BoxError::Kind::io;
}

// The stored bytes of `key` in the box file at `path`, read behind the store's back.
QByteArray storedValue(const QString& path, const char* key) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM entries WHERE key = ?1", -1, &statement, nullptr),
              SQLITE_OK);
    // SQLITE_STATIC makes SQLite use the caller's text without a copy, so key has to outlive the
    // statement, which is finalized below.
    sqlite3_bind_text(statement, 1, key, -1, SQLITE_STATIC);
    QByteArray value;
    // Without a matching row the result stays empty. The blob is copied into the QByteArray, as
    // SQLite's pointer is no longer valid once the statement is finalized.
    if (sqlite3_step(statement) == SQLITE_ROW) {
        value = QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                           sqlite3_column_bytes(statement, 0));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

// Gives the permission bits without the file type. lstat looks at a link itself, not at its
// target. A failed call gives 0, which matches none of the modes the tests expect.
mode_t modeOf(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A missing file reads as empty, so callers can append a -wal file without first asking whether it
// exists.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class BoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_store = std::make_unique<BoxStore>();
        m_store->init(m_dir.filePath(QStringLiteral("boxes")));
        // Adapters belong to the store object and not to the files, so each new store needs them
        // again before it can handle records.
        m_store->registerAdapter(std::make_shared<TaggedAdapter>());
    }

    // A new store over the same folder, as at the next start of the app.
    void restart() {
        // The assignment destroys the old store before init runs on the folder, so the new one
        // starts from what is on disk.
        m_store = std::make_unique<BoxStore>();
        m_store->init(m_dir.filePath(QStringLiteral("boxes")));
        m_store->registerAdapter(std::make_shared<TaggedAdapter>());
    }

    // Declared before the store, so the store is destroyed first and the folder is removed after
    // it.
    QTemporaryDir m_dir;
    std::unique_ptr<BoxStore> m_store;
};

struct PersistCase {
    const char* name;
    bool encrypted;
};

// Runs its tests once per row. BoxTest already derives from testing::Test, so the parameter comes
// in through WithParamInterface; TestWithParam would bring in that base a second time.
class BoxPersistence : public BoxTest, public ::testing::WithParamInterface<PersistCase> {
protected:
    // An empty optional opens the box without encryption.
    std::optional<BoxCipher> cipher() const {
        return GetParam().encrypted ? std::optional(BoxCipher(kBoxKey)) : std::nullopt;
    }
};

TEST_P(BoxPersistence, ValuesSurviveARestart) {
    const BoxValue record = BoxValue::fromRecord(Tagged{QStringLiteral("t"), {BoxValue::fromInt(4)}});
    {
        const auto box = m_store->openBox(QStringLiteral("prod"), cipher());
        box->put(QStringLiteral("text"), BoxValue::fromText(QStringLiteral("hello")));
        // A list with a record and a null inside takes the nested and the null encodings through
        // the file as well.
        box->put(QStringLiteral("list"), BoxValue::fromList({record, BoxValue()}));
        box->put(QStringLiteral("gone"), BoxValue::fromInt(1));
        box->remove(QStringLiteral("gone"));
        box->put(QStringLiteral("text"), BoxValue::fromText(QStringLiteral("hello again")));
    }
    restart();
    const auto box = m_store->openBox(QStringLiteral("prod"), cipher());
    EXPECT_EQ(box->isEncrypted(), GetParam().encrypted);
    // The keys come back in order of name, not of writing: text was put first but stands after
    // list. It was also written twice and is listed once.
    EXPECT_EQ(box->keys(), (QStringList{QStringLiteral("list"), QStringLiteral("text")}));
    EXPECT_EQ(box->get(QStringLiteral("text")).toText(), QStringLiteral("hello again"));
    EXPECT_TRUE(sameValue(box->get(QStringLiteral("list")), BoxValue::fromList({record, BoxValue()})));
    EXPECT_TRUE(box->get(QStringLiteral("gone")).isNull());
    EXPECT_FALSE(box->containsKey(QStringLiteral("gone")));
}

INSTANTIATE_TEST_SUITE_P(Boxes, BoxPersistence,
                         ::testing::Values(PersistCase{"encrypted", true}, PersistCase{"plain", false}),
                         [](const ::testing::TestParamInfo<PersistCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_P(BoxPersistence, AValueReadsAsLastWrittenWhetherItIsKeptInMemoryOrNot) {
    // One character over the size up to which a value is kept in memory; the letter takes one byte
    // in UTF-8.
    const QString longText(Box::kMaxKeptValueBytes + 1, QChar(u'l'));
    const QString shortText = QStringLiteral("short");
    const auto box = m_store->openBox(QStringLiteral("prod"), cipher());
    // The order crosses the limit in both directions. If a long write left the earlier short text
    // in memory, the get after it would return that stale text.
    for (const QString& text : {shortText, longText, shortText, longText}) {
        box->put(QStringLiteral("chat"), BoxValue::fromText(text));
        EXPECT_EQ(box->get(QStringLiteral("chat")).toText(), text);
        EXPECT_TRUE(box->containsKey(QStringLiteral("chat")));
    }
    // The last value written was the long one, so this removes a value that is too large to be
    // kept in memory.
    box->remove(QStringLiteral("chat"));
    EXPECT_TRUE(box->get(QStringLiteral("chat")).isNull());
    EXPECT_FALSE(box->containsKey(QStringLiteral("chat")));
}

TEST_F(BoxTest, AnEncryptedBoxHoldsNoValueInTheClear) {
    const QString marker = QStringLiteral("a-very-recognisable-marker-text");
    const auto box = m_store->openBox(QStringLiteral("prod"), BoxCipher(kBoxKey));
    box->put(QStringLiteral("k"), BoxValue::fromText(marker));
    const QString path = box->path();
    // In SQLite's write-ahead mode a fresh commit may still sit in the -wal file, so both files
    // are searched.
    const QByteArray onDisk = fileBytes(path) + fileBytes(path + QStringLiteral("-wal"));
    // An empty read would make the search below pass without having looked at anything.
    ASSERT_FALSE(onDisk.isEmpty());
    EXPECT_FALSE(onDisk.contains(marker.toUtf8()));

    const auto plain = m_store->openBox(QStringLiteral("plain"));
    plain->put(QStringLiteral("k"), BoxValue::fromText(marker));
    EXPECT_TRUE((fileBytes(plain->path()) + fileBytes(plain->path() + QStringLiteral("-wal")))
                    .contains(marker.toUtf8()))
        << "the search itself finds the marker";
}

TEST_F(BoxTest, TellsWhyABoxDoesNotOpen) {
    m_store->openBox(QStringLiteral("secret"), BoxCipher(kBoxKey))
        ->put(QStringLiteral("k"), BoxValue::fromInt(1));
    m_store->openBox(QStringLiteral("plain"))->put(QStringLiteral("k"), BoxValue::fromInt(1));
    // Closes both boxes, so that the openings below have to read the files again.
    m_store->closeAll();
    QFile garbage(m_store->boxPath(QStringLiteral("garbage")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // Bytes without an SQLite header, to stand for a file that is no database at all.
    garbage.write(QByteArray(4096, 'g'));
    garbage.close();
    m_store->openBox(QStringLiteral("newer"));
    m_store->closeAll();
    // SQLite keeps user_version in the file's header for the application's own use; 99 stands for
    // a layout this store does not know.
    tamperWithBoxFile(m_store->boxPath(QStringLiteral("newer")), "PRAGMA user_version = 99");

    // Two different answers: an encrypted box opened with another key is wrongKey, while a key for
    // a plain box, or none for an encrypted one, is cipherMismatch.
    EXPECT_EQ(errorKind([&] { m_store->openBox(QStringLiteral("secret"), BoxCipher(QByteArray(32, 'x'))); }),
              BoxError::Kind::wrongKey);
    EXPECT_EQ(errorKind([&] { m_store->openBox(QStringLiteral("secret")); }), BoxError::Kind::cipherMismatch);
    EXPECT_EQ(errorKind([&] { m_store->openBox(QStringLiteral("plain"), BoxCipher(kBoxKey)); }),
              BoxError::Kind::cipherMismatch);
    EXPECT_EQ(errorKind([&] { m_store->openBox(QStringLiteral("garbage")); }), BoxError::Kind::corrupt);
    EXPECT_EQ(errorKind([&] { m_store->openBox(QStringLiteral("newer")); }),
              BoxError::Kind::unsupportedVersion);
    // A box that cannot be read must not be repaired or replaced on opening, or whatever could
    // still be saved from it would be lost.
    EXPECT_EQ(fileBytes(m_store->boxPath(QStringLiteral("garbage"))), QByteArray(4096, 'g'))
        << "left as it was";
    // The refused attempts above have not harmed the box: the right key still opens it.
    EXPECT_EQ(
        m_store->openBox(QStringLiteral("secret"), BoxCipher(kBoxKey))->get(QStringLiteral("k")).toInt(), 1);
}

TEST_F(BoxTest, AValueMovedUnderAnotherKeyDoesNotOpenAndTheOthersStillDo) {
    {
        const auto box = m_store->openBox(QStringLiteral("prod"), BoxCipher(kBoxKey));
        box->put(QStringLiteral("a"), BoxValue::fromText(QStringLiteral("value of a")));
        box->put(QStringLiteral("b"), BoxValue::fromText(QStringLiteral("value of b")));
    }
    m_store->closeAll();
    // The copied bytes are a genuine value sealed with the right key. What gives the move away is
    // the key name bound into the sealed data.
    tamperWithBoxFile(
        m_store->boxPath(QStringLiteral("prod")),
        "UPDATE entries SET value = (SELECT value FROM entries WHERE key = 'a') WHERE key = 'b'");

    const auto box = m_store->openBox(QStringLiteral("prod"), BoxCipher(kBoxKey));
    EXPECT_EQ(box->get(QStringLiteral("a")).toText(), QStringLiteral("value of a"));
    // The error comes from reading this one value and not from openBox, so the rest of the box
    // stays usable.
    EXPECT_EQ(errorKind([&] { box->get(QStringLiteral("b")); }), BoxError::Kind::unreadableValue);
}

TEST_F(BoxTest, AValueMovedFromAnotherBoxUnderTheSameKeyDoesNotOpen) {
    m_store->openBox(QStringLiteral("common"), BoxCipher(kBoxKey))
        ->put(QStringLiteral("k"), BoxValue::fromText(QStringLiteral("common value")));
    m_store->openBox(QStringLiteral("transcriptions"), BoxCipher(kBoxKey))
        ->put(QStringLiteral("k"), BoxValue::fromText(QStringLiteral("transcription value")));
    m_store->closeAll();
    // Both boxes share the cipher key and the entry's name, so the name of the box is the one
    // thing left that can tell this value from a proper one.
    const QByteArray moved = storedValue(m_store->boxPath(QStringLiteral("common")), "k");
    // Written as a hex blob literal, because the raw bytes could hold zeros or quotes that would
    // break the statement text.
    tamperWithBoxFile(m_store->boxPath(QStringLiteral("transcriptions")),
                      qPrintable(QStringLiteral("UPDATE entries SET value = X'%1' WHERE key = 'k'")
                                     .arg(QString::fromLatin1(moved.toHex()))));

    const auto box = m_store->openBox(QStringLiteral("transcriptions"), BoxCipher(kBoxKey));
    EXPECT_EQ(errorKind([&] { box->get(QStringLiteral("k")); }), BoxError::Kind::unreadableValue);
    EXPECT_EQ(
        m_store->openBox(QStringLiteral("common"), BoxCipher(kBoxKey))->get(QStringLiteral("k")).toText(),
        QStringLiteral("common value"));
}

// Values written before the sealed data named its box were bound to "entry:" and the key alone.
TEST_F(BoxTest, AValueSealedBeforeItNamedItsBoxStillOpensAndIsSealedAnewWhenWritten) {
    const BoxCipher cipher(kBoxKey);
    // Creates the file with its entries table, into which the old-style row is inserted below.
    m_store->openBox(QStringLiteral("common"), cipher)->put(QStringLiteral("other"), BoxValue::fromInt(1));
    m_store->closeAll();
    const AdapterRegistry adapters;
    BoxWriter writer(adapters);
    // Encodes the text with the box format's own writer, so the row differs from a present one
    // just in the data it is sealed with. Text needs no adapter, so the registry can stay empty.
    writer.writeValue(BoxValue::fromText(QStringLiteral("kept from before")));
    const QByteArray earlier = cipher.seal(writer.bytes(), "entry:k");
    tamperWithBoxFile(m_store->boxPath(QStringLiteral("common")),
                      qPrintable(QStringLiteral("INSERT INTO entries (key, value) VALUES ('k', X'%1')")
                                     .arg(QString::fromLatin1(earlier.toHex()))));

    {
        const auto box = m_store->openBox(QStringLiteral("common"), cipher);
        EXPECT_EQ(box->get(QStringLiteral("k")).toText(), QStringLiteral("kept from before"));
        // Reading accepts the older binding; it is this put that must replace it with the one that
        // names the box.
        box->put(QStringLiteral("k"), BoxValue::fromText(QStringLiteral("written now")));
    }
    m_store->closeAll();
    const QByteArray rewritten = storedValue(m_store->boxPath(QStringLiteral("common")), "k");
    // The cipher must now refuse the old associated data. Without this check, a put that went on
    // sealing the old way would go unnoticed, since such values still open.
    EXPECT_EQ(cipher.open(rewritten, "entry:k"), std::nullopt) << "still sealed the old way";
    restart();
    EXPECT_EQ(m_store->openBox(QStringLiteral("common"), cipher)->get(QStringLiteral("k")).toText(),
              QStringLiteral("written now"));
}

TEST_F(BoxTest, TheFolderAndEveryFileOfABoxAreTheOwnersOnly) {
    const QString folder = m_dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Sets the mode explicitly, because what mkpath gives depends on the umask of the process. The
    // store thus meets an existing folder that others can read and has to tighten it.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    // A box an earlier version left open to everyone.
    const QString earlier = QDir(folder).filePath(QStringLiteral("earlier.box"));
    {
        BoxStore store;
        store.init(folder);
        store.openBox(QStringLiteral("earlier"))->put(QStringLiteral("k"), BoxValue::fromInt(1));
    }
    // Makes the existing box file readable by all again after its store is gone, so the next
    // opening has to correct it.
    ASSERT_EQ(::chmod(QFile::encodeName(earlier).constData(), 0644), 0);

    BoxStore store;
    store.init(folder);
    const auto fresh = store.openBox(QStringLiteral("fresh"), BoxCipher(kBoxKey));
    fresh->put(QStringLiteral("k"), BoxValue::fromInt(2));
    store.openBox(QStringLiteral("earlier"))->put(QStringLiteral("k"), BoxValue::fromInt(3));
    EXPECT_EQ(modeOf(folder), 0700u);
    // Checked while both boxes are open, as SQLite normally deletes the -wal and -shm files when
    // the last connection closes.
    for (const QString& box : {fresh->path(), earlier}) {
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            // Fails with the file's name if a companion file is absent, instead of reporting a
            // puzzling mode of 0.
            ASSERT_TRUE(QFile::exists(box + suffix)) << (box + suffix).toStdString();
            EXPECT_EQ(modeOf(box + suffix), 0600u) << (box + suffix).toStdString();
        }
    }
}

TEST_F(BoxTest, SetAsideKeepsTheStoredBytesOutOfReachButReadable) {
    auto box = m_store->openBox(QStringLiteral("prod"), BoxCipher(kBoxKey));
    box->put(QStringLiteral("favorites"), BoxValue::fromText(QStringLiteral("not json")));
    EXPECT_TRUE(box->setAside(QStringLiteral("favorites")));
    // For a key without a value there is nothing to set aside: the answer is false, and the single
    // entry counted below shows that no trace is left.
    EXPECT_FALSE(box->setAside(QStringLiteral("nothing_here")));
    // The key is free again, and writing to it must not overwrite the value set aside.
    box->put(QStringLiteral("favorites"), BoxValue::fromText(QStringLiteral("[]")));

    restart();
    box = m_store->openBox(QStringLiteral("prod"), BoxCipher(kBoxKey));
    EXPECT_EQ(box->get(QStringLiteral("favorites")).toText(), QStringLiteral("[]"));
    const QList<Box::SetAsideValue> aside = box->setAsideValues();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(aside.front().originalKey, QStringLiteral("favorites"));
    // The value is optional, so it is checked before being dereferenced below.
    ASSERT_TRUE(aside.front().value);
    EXPECT_EQ(aside.front().value->toText(), QStringLiteral("not json"));
}

TEST_F(BoxTest, AFailedWriteLeavesTheStoredValue) {
    // A type for which no adapter is registered, so encoding the record must fail.
    struct Unregistered {};
    const auto box = m_store->openBox(QStringLiteral("prod"), BoxCipher(kBoxKey));
    box->put(QStringLiteral("k"), BoxValue::fromText(QStringLiteral("kept")));
    EXPECT_EQ(errorKind([&] { box->put(QStringLiteral("k"), BoxValue::fromRecord(Unregistered{})); }),
              BoxError::Kind::adapter);
    // Reads through a new store, which shows that the value in the file survived and not just a
    // copy in memory.
    restart();
    EXPECT_EQ(m_store->openBox(QStringLiteral("prod"), BoxCipher(kBoxKey))->get(QStringLiteral("k")).toText(),
              QStringLiteral("kept"));
}

TEST_F(BoxTest, SettingABoxAsideRenamesItsFilesAndFreesItsName) {
    m_store->openBox(QStringLiteral("prod"), BoxCipher(kBoxKey))
        ->put(QStringLiteral("k"), BoxValue::fromInt(7));
    // Called without closing the box first; the check below finds it closed afterwards.
    const QString asideName = m_store->setBoxAside(QStringLiteral("prod"));

    EXPECT_TRUE(asideName.startsWith(QStringLiteral("prod.unreadable-"))) << asideName.toStdString();
    EXPECT_FALSE(m_store->isBoxOpen(QStringLiteral("prod")));
    EXPECT_FALSE(m_store->boxExists(QStringLiteral("prod")));
    // The name that comes back can be opened like any other. Values are bound to the name of their
    // box, yet those sealed under prod must still open after the rename.
    EXPECT_EQ(m_store->openBox(asideName, BoxCipher(kBoxKey))->get(QStringLiteral("k")).toInt(), 7);
    // Opening the freed name makes a new, empty box, which also gives the second set-aside below
    // something to move.
    EXPECT_TRUE(m_store->openBox(QStringLiteral("prod"), BoxCipher(kBoxKey))->keys().isEmpty());
    EXPECT_NE(m_store->setBoxAside(QStringLiteral("prod")), asideName)
        << "a second set-aside gets a name of its own";
}

TEST_F(BoxTest, TheStoreRefusesBadNamesAClosedBoxAndAFolderItCannotMake) {
    // A box's name becomes part of a file path, so separators and a leading dot are refused, as
    // are the empty name and one with a space.
    for (const QString& name : {QString(), QStringLiteral("../escape"), QStringLiteral("a/b"),
                                QStringLiteral(".hidden"), QStringLiteral("spa ce")}) {
        EXPECT_EQ(errorKind([&] { m_store->openBox(name); }), BoxError::Kind::invalidArgument)
            << name.toStdString();
    }
    const auto box = m_store->openBox(QStringLiteral("prod"));
    // The very same box comes back, not a second one over the same data.
    EXPECT_EQ(m_store->openBox(QStringLiteral("PROD")), box) << "names do not depend on case";
    // The cipher is compared for a box that is already open too; the open box is not simply handed
    // out.
    EXPECT_EQ(errorKind([&] { m_store->openBox(QStringLiteral("prod"), BoxCipher(kBoxKey)); }),
              BoxError::Kind::cipherMismatch);
    m_store->closeBox(QStringLiteral("prod"));
    // The test still holds the box after the store has closed it. Using it must give a clear error
    // instead of reaching into a closed database.
    EXPECT_EQ(errorKind([&] { box->get(QStringLiteral("k")); }), BoxError::Kind::closed);

    QFile file(m_dir.filePath(QStringLiteral("a_file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A plain file occupies the path, so the folder cannot be made there.
    EXPECT_EQ(errorKind([&] { BoxStore().init(file.fileName()); }), BoxError::Kind::io);
}

}  // namespace
