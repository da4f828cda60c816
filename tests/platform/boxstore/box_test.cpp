#include "platform/boxstore/box.h"
#include "platform/boxstore/box_error.h"
#include "platform/boxstore/box_store.h"

#include "support/box_file_tamper.h"
#include "test_records.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QByteArray kBoxKey(32, '\x11');

BoxError::Kind errorKind(const std::function<void()>& action) {
    try {
        action();
    } catch (const BoxError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no BoxError";
    return BoxError::Kind::io;
}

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
        m_store->registerAdapter(std::make_shared<TaggedAdapter>());
    }

    // A new store over the same folder, as at the next start of the app.
    void restart() {
        m_store = std::make_unique<BoxStore>();
        m_store->init(m_dir.filePath(QStringLiteral("boxes")));
        m_store->registerAdapter(std::make_shared<TaggedAdapter>());
    }

    QTemporaryDir m_dir;
    std::unique_ptr<BoxStore> m_store;
};

struct PersistCase {
    const char* name;
    bool encrypted;
};

class BoxPersistence : public BoxTest, public ::testing::WithParamInterface<PersistCase> {
protected:
    std::optional<BoxCipher> cipher() const {
        return GetParam().encrypted ? std::optional(BoxCipher(kBoxKey)) : std::nullopt;
    }
};

TEST_P(BoxPersistence, ValuesSurviveARestart) {
    const BoxValue record = BoxValue::fromRecord(Tagged{QStringLiteral("t"), {BoxValue::fromInt(4)}});
    {
        const auto box = m_store->openBox(QStringLiteral("prod"), cipher());
        box->put(QStringLiteral("text"), BoxValue::fromText(QStringLiteral("hello")));
        box->put(QStringLiteral("list"), BoxValue::fromList({record, BoxValue()}));
        box->put(QStringLiteral("gone"), BoxValue::fromInt(1));
        box->remove(QStringLiteral("gone"));
        box->put(QStringLiteral("text"), BoxValue::fromText(QStringLiteral("hello again")));
    }
    restart();
    const auto box = m_store->openBox(QStringLiteral("prod"), cipher());
    EXPECT_EQ(box->isEncrypted(), GetParam().encrypted);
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
    const QString longText(Box::kMaxKeptValueBytes + 1, QChar(u'l'));
    const QString shortText = QStringLiteral("short");
    const auto box = m_store->openBox(QStringLiteral("prod"), cipher());
    for (const QString& text : {shortText, longText, shortText, longText}) {
        box->put(QStringLiteral("chat"), BoxValue::fromText(text));
        EXPECT_EQ(box->get(QStringLiteral("chat")).toText(), text);
        EXPECT_TRUE(box->containsKey(QStringLiteral("chat")));
    }
    box->remove(QStringLiteral("chat"));
    EXPECT_TRUE(box->get(QStringLiteral("chat")).isNull());
    EXPECT_FALSE(box->containsKey(QStringLiteral("chat")));
}

TEST_F(BoxTest, AnEncryptedBoxHoldsNoValueInTheClear) {
    const QString marker = QStringLiteral("a-very-recognisable-marker-text");
    const auto box = m_store->openBox(QStringLiteral("prod"), BoxCipher(kBoxKey));
    box->put(QStringLiteral("k"), BoxValue::fromText(marker));
    const QString path = box->path();
    const QByteArray onDisk = fileBytes(path) + fileBytes(path + QStringLiteral("-wal"));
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
    m_store->closeAll();
    QFile garbage(m_store->boxPath(QStringLiteral("garbage")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'g'));
    garbage.close();
    m_store->openBox(QStringLiteral("newer"));
    m_store->closeAll();
    tamperWithBoxFile(m_store->boxPath(QStringLiteral("newer")), "PRAGMA user_version = 99");

    EXPECT_EQ(errorKind([&] { m_store->openBox(QStringLiteral("secret"), BoxCipher(QByteArray(32, 'x'))); }),
              BoxError::Kind::wrongKey);
    EXPECT_EQ(errorKind([&] { m_store->openBox(QStringLiteral("secret")); }), BoxError::Kind::cipherMismatch);
    EXPECT_EQ(errorKind([&] { m_store->openBox(QStringLiteral("plain"), BoxCipher(kBoxKey)); }),
              BoxError::Kind::cipherMismatch);
    EXPECT_EQ(errorKind([&] { m_store->openBox(QStringLiteral("garbage")); }), BoxError::Kind::corrupt);
    EXPECT_EQ(errorKind([&] { m_store->openBox(QStringLiteral("newer")); }),
              BoxError::Kind::unsupportedVersion);
    EXPECT_EQ(fileBytes(m_store->boxPath(QStringLiteral("garbage"))), QByteArray(4096, 'g'))
        << "left as it was";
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
    tamperWithBoxFile(
        m_store->boxPath(QStringLiteral("prod")),
        "UPDATE entries SET value = (SELECT value FROM entries WHERE key = 'a') WHERE key = 'b'");

    const auto box = m_store->openBox(QStringLiteral("prod"), BoxCipher(kBoxKey));
    EXPECT_EQ(box->get(QStringLiteral("a")).toText(), QStringLiteral("value of a"));
    EXPECT_EQ(errorKind([&] { box->get(QStringLiteral("b")); }), BoxError::Kind::unreadableValue);
}

TEST_F(BoxTest, SetAsideKeepsTheStoredBytesOutOfReachButReadable) {
    auto box = m_store->openBox(QStringLiteral("prod"), BoxCipher(kBoxKey));
    box->put(QStringLiteral("favorites"), BoxValue::fromText(QStringLiteral("not json")));
    EXPECT_TRUE(box->setAside(QStringLiteral("favorites")));
    EXPECT_FALSE(box->setAside(QStringLiteral("nothing_here")));
    box->put(QStringLiteral("favorites"), BoxValue::fromText(QStringLiteral("[]")));

    restart();
    box = m_store->openBox(QStringLiteral("prod"), BoxCipher(kBoxKey));
    EXPECT_EQ(box->get(QStringLiteral("favorites")).toText(), QStringLiteral("[]"));
    const QList<Box::SetAsideValue> aside = box->setAsideValues();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(aside.front().originalKey, QStringLiteral("favorites"));
    ASSERT_TRUE(aside.front().value);
    EXPECT_EQ(aside.front().value->toText(), QStringLiteral("not json"));
}

TEST_F(BoxTest, AFailedWriteLeavesTheStoredValue) {
    struct Unregistered {};
    const auto box = m_store->openBox(QStringLiteral("prod"), BoxCipher(kBoxKey));
    box->put(QStringLiteral("k"), BoxValue::fromText(QStringLiteral("kept")));
    EXPECT_EQ(errorKind([&] { box->put(QStringLiteral("k"), BoxValue::fromRecord(Unregistered{})); }),
              BoxError::Kind::adapter);
    restart();
    EXPECT_EQ(m_store->openBox(QStringLiteral("prod"), BoxCipher(kBoxKey))->get(QStringLiteral("k")).toText(),
              QStringLiteral("kept"));
}

TEST_F(BoxTest, SettingABoxAsideRenamesItsFilesAndFreesItsName) {
    m_store->openBox(QStringLiteral("prod"), BoxCipher(kBoxKey))
        ->put(QStringLiteral("k"), BoxValue::fromInt(7));
    const QString asideName = m_store->setBoxAside(QStringLiteral("prod"));

    EXPECT_TRUE(asideName.startsWith(QStringLiteral("prod.unreadable-"))) << asideName.toStdString();
    EXPECT_FALSE(m_store->isBoxOpen(QStringLiteral("prod")));
    EXPECT_FALSE(m_store->boxExists(QStringLiteral("prod")));
    EXPECT_EQ(m_store->openBox(asideName, BoxCipher(kBoxKey))->get(QStringLiteral("k")).toInt(), 7);
    EXPECT_TRUE(m_store->openBox(QStringLiteral("prod"), BoxCipher(kBoxKey))->keys().isEmpty());
    EXPECT_NE(m_store->setBoxAside(QStringLiteral("prod")), asideName)
        << "a second set-aside gets a name of its own";
}

TEST_F(BoxTest, TheStoreRefusesBadNamesAClosedBoxAndAFolderItCannotMake) {
    for (const QString& name : {QString(), QStringLiteral("../escape"), QStringLiteral("a/b"),
                                QStringLiteral(".hidden"), QStringLiteral("spa ce")}) {
        EXPECT_EQ(errorKind([&] { m_store->openBox(name); }), BoxError::Kind::invalidArgument)
            << name.toStdString();
    }
    const auto box = m_store->openBox(QStringLiteral("prod"));
    EXPECT_EQ(m_store->openBox(QStringLiteral("PROD")), box) << "names do not depend on case";
    EXPECT_EQ(errorKind([&] { m_store->openBox(QStringLiteral("prod"), BoxCipher(kBoxKey)); }),
              BoxError::Kind::cipherMismatch);
    m_store->closeBox(QStringLiteral("prod"));
    EXPECT_EQ(errorKind([&] { box->get(QStringLiteral("k")); }), BoxError::Kind::closed);

    QFile file(m_dir.filePath(QStringLiteral("a_file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(errorKind([&] { BoxStore().init(file.fileName()); }), BoxError::Kind::io);
}

}  // namespace
