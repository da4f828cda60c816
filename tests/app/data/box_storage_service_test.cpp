#include "data/local/box_storage_service.h"
#include "data/local/building_block_adapter.h"
#include "data/local/building_blocks_storage_service.h"
#include "data/local/duration_adapter.h"
#include "data/local/favorites_storage_service.h"
#include "data/local/saved_messages_storage_service.h"

#include "platform/boxstore/box_error.h"
#include "platform/securestore/secret_service_store.h"

#include "support/fake_secure_store.h"
#include "support/log_capture.h"
#include "support/private_keyring.h"
#include "support/qt_printers.h"
#include "support/task_outcome.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString uniqueService() {
    return QStringLiteral("quillox-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString base64Url(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

// Each start is a new store and a fresh container over the same folder, as each run of the app is.
class BoxStorageServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    std::exception_ptr start(SecureStore& keyring) {
        m_store = std::make_unique<BoxStore>();
        QCoro::waitFor(m_locator.reset());
        const BoxStorageContext context = contextWith(keyring);
        std::exception_ptr failure = failureOf(BoxStorageService::init(0, context));
        return failure ? failure : failureOf(BoxStorageService::openCommonBox(0, context));
    }

    BoxStorageContext contextWith(SecureStore& keyring) {
        BoxStorageContext context;
        context.store = m_store.get();
        context.secureStore = &keyring;
        context.locator = &m_locator;
        context.applicationSupportPath = [path = folder()] { return path; };
        return context;
    }

    QString folder() const { return m_dir.filePath(QStringLiteral("support")); }
    QStringList boxFiles() const { return QDir(folder()).entryList(QDir::Files, QDir::Name); }
    Box& box() { return *m_locator.get<Box>(); }
    // The content of a box set aside earlier, opened with the key it was written under.
    QString probeOfAsideBox(const QByteArray& key) {
        const QStringList aside =
            boxFiles().filter(QRegularExpression(QStringLiteral("^prod\\.unreadable-.*\\.box$")));
        if (aside.size() != 1) {
            return QStringLiteral("%1 boxes set aside").arg(aside.size());
        }
        BoxStore store;
        store.init(folder());
        return store.openBox(aside.front().chopped(4), BoxCipher(key))->get(QStringLiteral("probe")).toText();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<BoxStore> m_store;
    ServiceLocator m_locator;
    LogCapture m_log;
};

// Against the real keyring that scripts/test starts in a private D-Bus session.
class BoxStorageServiceKeyringTest : public BoxStorageServiceTest {
protected:
    void SetUp() override {
        BoxStorageServiceTest::SetUp();
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() ||
            !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))) {
            FAIL() << "no Secret Service on the session bus: run the tests through scripts/test";
        }
    }

    void TearDown() override {
        for (const QString& name :
             m_itemsToRemove + QStringList{QLatin1String(BoxStorageService::kSecureKeyName)}) {
            QCoro::waitFor(m_keyring.remove(name));
        }
    }

    std::optional<QString> keyringItem(const QString& name) {
        const auto read = QCoro::waitFor(m_keyring.read(name));
        EXPECT_TRUE(read.isOk()) << read.error().describe().toStdString();
        return read.isOk() ? read.value() : std::nullopt;
    }
    std::optional<QString> storedKey() {
        return keyringItem(QLatin1String(BoxStorageService::kSecureKeyName));
    }
    void setStoredKey(const QString& text) {
        ASSERT_EQ(QCoro::waitFor(m_keyring.write(QLatin1String(BoxStorageService::kSecureKeyName), text)),
                  std::nullopt);
    }
    QByteArray storedKeyBytes() {
        return QByteArray::fromBase64(storedKey().value_or(QString()).toLatin1(),
                                      QByteArray::Base64UrlEncoding);
    }

    // Starts, stores `probe` and closes, leaving a box and its key behind.
    void firstStartWith(const QString& probe) {
        ASSERT_FALSE(start(m_keyring));
        box().put(QStringLiteral("probe"), BoxValue::fromText(probe));
        m_store.reset();
    }

    QString m_service = uniqueService();
    SecretServiceStore m_keyring{m_service};
    QStringList m_itemsToRemove;
};

TEST_F(BoxStorageServiceKeyringTest, TheFirstStartStoresAKeyAndTheNextReadsTheSameContent) {
    ASSERT_FALSE(start(m_keyring));
    const std::optional<QString> key = storedKey();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size(), 44) << "32 bytes in URL-safe Base64 with padding";
    EXPECT_EQ(storedKeyBytes().size(), 32);
    EXPECT_EQ(box().name(), QStringLiteral("prod"));
    EXPECT_TRUE(box().isEncrypted());
    box().put(QStringLiteral("probe"), BoxValue::fromText(QStringLiteral("kept")));
    m_store.reset();

    ASSERT_FALSE(start(m_keyring));
    EXPECT_EQ(storedKey(), key);
    EXPECT_EQ(box().get(QStringLiteral("probe")).toText(), QStringLiteral("kept"));
    EXPECT_EQ(m_log.lines().filter(QStringLiteral("a new key for the common box")).size(), 1);
    EXPECT_TRUE(m_log.lines().filter(QStringLiteral("[E]")).isEmpty())
        << m_log.lines().join(u'\n').toStdString();
    m_store.reset();
    EXPECT_EQ(boxFiles(), QStringList{QStringLiteral("prod.box")}) << "closed, the box is one file";
}

TEST_F(BoxStorageServiceKeyringTest, TheLocalStoresKeepTheirDataAcrossRestarts) {
    ASSERT_FALSE(start(m_keyring));
    ASSERT_FALSE(failureOf(FavoritesStorageService(m_locator, [] {
                               return QStringLiteral("keeper");
                           }).saveFavorite(QStringLiteral("vendor/model"))));
    const auto saved = outcomeOf(SavedMessagesStorageService(m_locator).save(QStringLiteral("a snippet")));
    ASSERT_TRUE(saved.value);
    ASSERT_FALSE(failureOf(BuildingBlocksStorageService(m_locator).add(QStringLiteral("a block"))));
    m_store.reset();

    ASSERT_FALSE(start(m_keyring));
    EXPECT_EQ(FavoritesStorageService(m_locator, [] { return QStringLiteral("keeper"); })
                  .getFavoritesModel()
                  .last(),
              QStringLiteral("vendor/model"));
    EXPECT_EQ(SavedMessagesStorageService(m_locator).getAll(), QList<SavedMessage>{*saved.value});
    const QList<BuildingBlock> blocks = BuildingBlocksStorageService(m_locator).getAll();
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks.front().content, QStringLiteral("a block"));
}

TEST_F(BoxStorageServiceKeyringTest, ABoxWrittenUnderAnotherKeyIsSetAsideAndAFreshOneStarted) {
    firstStartWith(QStringLiteral("under the first key"));
    const QByteArray firstKey = storedKeyBytes();
    const QString secondKey = base64Url(BoxCipher::generateKey());
    setStoredKey(secondKey);

    ASSERT_FALSE(start(m_keyring));
    EXPECT_EQ(storedKey(), secondKey) << "a valid key is kept";
    EXPECT_TRUE(box().get(QStringLiteral("probe")).isNull());
    EXPECT_EQ(probeOfAsideBox(firstKey), QStringLiteral("under the first key")) << "nothing was deleted";
    EXPECT_EQ(m_log.lines().filter(QStringLiteral("Failed to open the common box")).size(), 0)
        << "no retry needed";
    EXPECT_EQ(m_log.lines().filter(QStringLiteral("its files were kept as the box")).size(), 1);
}

TEST_F(BoxStorageServiceKeyringTest, ABoxFileThatIsNoDatabaseIsSetAsideUnchanged) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    QFile garbage(QDir(folder()).filePath(QStringLiteral("prod.box")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(8192, '\x7e'));
    garbage.close();

    ASSERT_FALSE(start(m_keyring));
    const QStringList aside = boxFiles().filter(QStringLiteral("unreadable"));
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(fileBytes(QDir(folder()).filePath(aside.front())), QByteArray(8192, '\x7e'));
    box().put(QStringLiteral("probe"), BoxValue::fromInt(1));
}

struct InvalidKeyCase {
    const char* name;
    QString text;
};

class BoxStorageServiceInvalidKey : public BoxStorageServiceKeyringTest,
                                    public ::testing::WithParamInterface<InvalidKeyCase> {};

TEST_P(BoxStorageServiceInvalidKey, IsKeptAsideAndReplacedAndOtherItemsStay) {
    firstStartWith(QStringLiteral("written before"));
    const QByteArray oldKey = storedKeyBytes();
    setStoredKey(GetParam().text);
    m_itemsToRemove.append(QStringLiteral("other"));
    ASSERT_EQ(QCoro::waitFor(m_keyring.write(QStringLiteral("other"), QStringLiteral("not ours to delete"))),
              std::nullopt);

    ASSERT_FALSE(start(m_keyring));

    EXPECT_EQ(storedKeyBytes().size(), 32);
    EXPECT_NE(storedKeyBytes(), oldKey);
    EXPECT_EQ(keyringItem(QStringLiteral("other")), QStringLiteral("not ours to delete"));
    const QRegularExpressionMatch aside =
        QRegularExpression(QStringLiteral("kept in the keyring as \"(secureKey\\.unreadable-[^\"]+)\""))
            .match(m_log.lines().join(u'\n'));
    ASSERT_TRUE(aside.hasMatch()) << m_log.lines().join(u'\n').toStdString();
    m_itemsToRemove.append(aside.captured(1));
    EXPECT_EQ(keyringItem(aside.captured(1)), GetParam().text);
    EXPECT_EQ(m_log.lines().filter(QStringLiteral("Failed to open the common box (attempt 1)")).size(), 1);
    EXPECT_EQ(probeOfAsideBox(oldKey), QStringLiteral("written before"));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BoxStorageServiceInvalidKey,
    ::testing::Values(InvalidKeyCase{"not_base64", QStringLiteral("%%% not a key %%%")},
                      InvalidKeyCase{"sixteen_bytes", base64Url(QByteArray(16, 'k'))},
                      InvalidKeyCase{"thirty_three_bytes", base64Url(QByteArray(33, 'k'))},
                      InvalidKeyCase{"standard_alphabet",
                                     QString::fromLatin1(QByteArray(32, '\xfb').toBase64())}),
    [](const ::testing::TestParamInfo<InvalidKeyCase>& info) { return std::string(info.param.name); });

// A child process with no session bus at all: the keyring cannot be reached.
TEST_F(BoxStorageServiceKeyringTest, AnUnreachableKeyringStopsTheStartAndChangesNothing) {
    firstStartWith(QStringLiteral("still here"));
    const QStringList filesBefore = boxFiles();
    const QByteArray boxBefore = fileBytes(QDir(folder()).filePath(QStringLiteral("prod.box")));
    const std::optional<QString> keyBefore = storedKey();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("no-bus")));
    environment.remove(QStringLiteral("DISPLAY"));
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(QUILLOX_BOX_START_CHILD), {folder(), m_service});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 3) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("the keyring could not read the box key")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("nothing was changed"))) << output.toStdString();

    EXPECT_EQ(boxFiles(), filesBefore);
    EXPECT_EQ(fileBytes(QDir(folder()).filePath(QStringLiteral("prod.box"))), boxBefore);
    EXPECT_EQ(storedKey(), keyBefore);
    ASSERT_FALSE(start(m_keyring));
    EXPECT_EQ(box().get(QStringLiteral("probe")).toText(), QStringLiteral("still here"));
}

class BoxStorageServiceLockedKeyring : public BoxStorageServiceTest {
protected:
    QString runChild(const PrivateKeyring& keyring, const QStringList& extra, int* exitCode) {
        QProcess child;
        child.setProcessEnvironment(keyring.environment());
        child.start(QStringLiteral(QUILLOX_BOX_START_CHILD), QStringList{folder(), m_service} + extra);
        EXPECT_TRUE(child.waitForFinished(60000));
        *exitCode = child.exitCode();
        // The child's log lines come first; its answer is the last line.
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(u'\n');
        return lines.last();
    }

    QString m_service = uniqueService();
};

// A keyring of its own that the test locks: a locked "secureKey" is not a missing one.
TEST_F(BoxStorageServiceLockedKeyring, ALockedKeyringStopsTheStartWithoutANewKeyOrAnyFileChanged) {
    PrivateKeyring keyring;
    ASSERT_TRUE(keyring.isRunning()) << keyring.error().toStdString();
    int exitCode = -1;
    ASSERT_EQ(runChild(keyring, {QStringLiteral("before the lock")}, &exitCode),
              QStringLiteral("probe=before the lock"));
    const QStringList filesBefore = boxFiles();
    const QByteArray boxBefore = fileBytes(QDir(folder()).filePath(QStringLiteral("prod.box")));

    ASSERT_TRUE(keyring.lock());
    const QString output = runChild(keyring, {}, &exitCode);
    EXPECT_EQ(exitCode, 3) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("(locked: "))) << output.toStdString();
    EXPECT_EQ(boxFiles(), filesBefore);
    EXPECT_EQ(fileBytes(QDir(folder()).filePath(QStringLiteral("prod.box"))), boxBefore);

    ASSERT_TRUE(keyring.unlock());
    EXPECT_EQ(runChild(keyring, {}, &exitCode), QStringLiteral("probe=before the lock"))
        << "the old key still opens it";
}

// The failures below cannot be made with a real keyring.
TEST_F(BoxStorageServiceTest, AKeyringThatRefusesToReadStopsAtOnceWithoutRetrying) {
    FakeSecureStore keyring;
    keyring.readError = SecureStoreError{SecureStoreError::Kind::denied, QStringLiteral("access refused")};
    const std::exception_ptr failure = start(keyring);
    ASSERT_TRUE(failure);
    EXPECT_EQ(exceptionText(failure),
              QStringLiteral("LocalStorageService: the keyring could not read the box key (denied: "
                             "access refused); the encrypted storage stays closed and nothing was "
                             "changed"));
    EXPECT_EQ(keyring.writeCount, 0);
    EXPECT_EQ(m_log.lines().filter(QStringLiteral("[E]")).size(), 1);
    EXPECT_TRUE(boxFiles().isEmpty());
}

TEST_F(BoxStorageServiceTest, AKeyThatIsGoneRightAfterStoringItFailsAfterThreeRetries) {
    FakeSecureStore keyring;
    keyring.forgetWrites = true;
    const std::exception_ptr failure = start(keyring);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(exceptionText(failure).startsWith(
        QStringLiteral("LocalStorageService: Failed to initialize the store after 3 retries: ")))
        << exceptionText(failure).toStdString();
    EXPECT_EQ(keyring.writeCount, 4) << "the first attempt and three retries";
    EXPECT_EQ(keyring.removeCount, 0);
    EXPECT_FALSE(m_locator.isRegistered<Box>());
}

TEST_F(BoxStorageServiceTest, AnInvalidKeyThatCannotBeClearedStaysWhereItIs) {
    FakeSecureStore keyring;
    keyring.items.insert(QLatin1String(BoxStorageService::kSecureKeyName), QStringLiteral("invalid"));
    keyring.removeError = SecureStoreError{SecureStoreError::Kind::failed, QStringLiteral("no")};
    const std::exception_ptr failure = start(keyring);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(exceptionText(failure).contains(QStringLiteral("could not clear the box key")))
        << exceptionText(failure).toStdString();
    EXPECT_EQ(keyring.items.value(QLatin1String(BoxStorageService::kSecureKeyName)),
              QStringLiteral("invalid"));
}

TEST_F(BoxStorageServiceTest, FourFailedInitsEndInTheStoreFailureAndKeepTheBoxFiles) {
    FakeSecureStore keyring;
    ASSERT_FALSE(start(keyring));
    box().put(QStringLiteral("probe"), BoxValue::fromInt(1));
    m_store.reset();
    const QByteArray boxBefore = fileBytes(QDir(folder()).filePath(QStringLiteral("prod.box")));

    m_store = std::make_unique<BoxStore>();
    m_store->registerAdapter(std::make_shared<BuildingBlockAdapter>());
    const std::exception_ptr failure = failureOf(BoxStorageService::init(0, contextWith(keyring)));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(exceptionText(failure).startsWith(
        QStringLiteral("LocalStorageService: Failed to initialize the store after 3 retries: ")))
        << exceptionText(failure).toStdString();
    EXPECT_EQ(m_log.lines().filter(QStringLiteral("Failed to initialize the store (attempt")).size(), 4);
    EXPECT_EQ(fileBytes(QDir(folder()).filePath(QStringLiteral("prod.box"))), boxBefore);
}

TEST_F(BoxStorageServiceTest, InitLeavesADurationAdapterThatIsThereAlready) {
    class OwnDuration final : public TypedAdapter<std::chrono::milliseconds> {
    public:
        quint32 typeId() const override { return DurationAdapter::kTypeId; }

    protected:
        std::chrono::milliseconds readRecord(BoxReader&) const override { return {}; }
        void writeRecord(BoxWriter&, const std::chrono::milliseconds&) const override {}
    };
    m_store = std::make_unique<BoxStore>();
    const auto own = std::make_shared<OwnDuration>();
    m_store->registerAdapter(own);
    FakeSecureStore keyring;
    ASSERT_FALSE(failureOf(BoxStorageService::init(0, contextWith(keyring))));
    EXPECT_EQ(m_store->adapters().adapter(DurationAdapter::kTypeId), own.get());
    EXPECT_TRUE(m_store->isAdapterRegistered(BuildingBlockAdapter::kTypeId));
    EXPECT_TRUE(m_store->isAdapterRegistered(10));
}

TEST_F(BoxStorageServiceTest, WithoutAnApplicationSupportFolderInitFailsAtOnce) {
    m_store = std::make_unique<BoxStore>();
    FakeSecureStore keyring;
    BoxStorageContext context = contextWith(keyring);
    context.applicationSupportPath = [] { return QString(); };
    const std::exception_ptr failure = failureOf(BoxStorageService::init(0, context));
    EXPECT_EQ(exceptionText(failure),
              QStringLiteral("LocalStorageService: there is no application-support folder"));
    EXPECT_TRUE(m_log.lines().isEmpty());
}

}  // namespace
