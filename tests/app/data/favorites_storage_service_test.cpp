/*
 * Checks the favourites list that the service keeps as JSON text in a local box, one entry per
 * signed-in account. Tests plant raw text in the box, call the service, then compare what it
 * returns with the text, keys and log lines left behind, because a read can also write: it seeds
 * defaults or takes over an older shared list. The service asks a callback for the account, so
 * assigning m_account switches lists on the same service. The later tests cover the random draw of
 * two ids, and the states in which nothing can be read or stored.
 */
#include "data/local/favorites_storage_service.h"

#include "core/constants/storage_constants.h"

#include "local_store_fixture.h"
#include "support/qt_printers.h"
#include "support/task_outcome.h"

namespace {

class FavoritesStorageServiceTest : public LocalStoreFixture {
protected:
    // The key is worked out from m_account at the time of the call, so set the account before
    // planting or reading text. Writing past the service allows states it would not produce
    // itself, such as repeated ids or broken JSON.
    void storeText(const QString& text) {
        box().put(FavoritesStorageService::entryKey(m_account), BoxValue::fromText(text));
    }
    QString storedText() { return box().get(FavoritesStorageService::entryKey(m_account)).toText(); }
    // Reads the entry whose key carries no account, the one the first signed-in reader takes over.
    QString sharedText() { return box().get(StorageConstants::favoritesKey()).toText(); }

    QString m_account = QStringLiteral("ada");
    // The lambda captures the fixture, not a copy of the name, so a later change to m_account
    // reaches this service. Clearing the name stands for nobody being signed in.
    FavoritesStorageService m_service{m_locator, [this] { return m_account; }};
};

TEST_F(FavoritesStorageServiceTest, AFreshInstallationGetsAndKeepsTheDefaults) {
    // This read is also the write: nothing is saved in this test, yet the box ends up holding one
    // entry.
    const QStringList favorites = m_service.getFavoritesModel();
    ASSERT_EQ(favorites.size(), 18);
    EXPECT_EQ(favorites.front(), QStringLiteral("openai/gpt-5-chat"));
    EXPECT_EQ(favorites.back(), QStringLiteral("openai/gpt-oss-120b"));
    EXPECT_EQ(favorites, m_service.defaultFavorites());
    EXPECT_TRUE(m_service.isFavorite(QStringLiteral("x-ai/grok-4")));
    // A leading part of the stored id x-ai/grok-4, so a match on prefixes would wrongly answer
    // true.
    EXPECT_FALSE(m_service.isFavorite(QStringLiteral("x-ai/grok")));
    // Comparing the whole key list pins the key's format and shows that seeding leaves no second
    // entry.
    EXPECT_EQ(box().keys(), QStringList{QStringLiteral("prod_favorites/ada")});
    EXPECT_TRUE(storedText().startsWith(QStringLiteral("[\"openai/gpt-5-chat\",")));
}

TEST_F(FavoritesStorageServiceTest, SavingAppendsNewIdsOnceAndRemovingTakesEveryCopy) {
    // The repeated a has to be planted, since saveFavorite leaves out an id that is already there.
    storeText(QStringLiteral("[\"a\",\"b\",\"a\"]"));
    ASSERT_FALSE(failureOf(m_service.saveFavorite(QStringLiteral("c"))));
    // Saving b succeeds without changing the list; a log line is the only trace. The repeated a
    // survives both saves, so saving does not tidy up older duplicates.
    ASSERT_FALSE(failureOf(m_service.saveFavorite(QStringLiteral("b"))));
    EXPECT_EQ(storedText(), QStringLiteral("[\"a\",\"b\",\"a\",\"c\"]"));
    EXPECT_TRUE(
        m_log.lines().last().endsWith(QStringLiteral("FavoritesStorageService: Favorite b already exists")));

    // From a, b, a, c both copies of a go, which leaves b, c.
    ASSERT_FALSE(failureOf(m_service.removeFavorite(QStringLiteral("a"))));
    EXPECT_EQ(m_service.getFavoritesModel(), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_TRUE(m_log.lines().last().endsWith(QStringLiteral("FavoritesStorageService: Removed favorite a")));
}

TEST_F(FavoritesStorageServiceTest, AnEmptiedListStaysEmptyAcrossARestart) {
    // An entry holding [] must stay distinct from a missing entry: the first means the user
    // removed everything, the second brings the defaults.
    storeText(QStringLiteral("[\"only\"]"));
    ASSERT_FALSE(failureOf(m_service.removeFavorite(QStringLiteral("only"))));
    EXPECT_EQ(storedText(), QStringLiteral("[]"));
    restart();
    // A newly built service does the reading, so the answer has to come from the box and not from
    // anything the first service might hold.
    EXPECT_TRUE(FavoritesStorageService(m_locator, [] { return QStringLiteral("ada"); })
                    .getFavoritesModel()
                    .isEmpty())
        << "no reseeding";
}

TEST_F(FavoritesStorageServiceTest, EachAccountKeepsItsOwnList) {
    const QString added = QStringLiteral("openai/gpt-5-mini");
    const QString removed = QStringLiteral("google/gemini-2.5-flash");
    // Ada has no entry yet, so this save has to start from the defaults. Were it to start from an
    // empty list, x-ai/grok-4 would be missing from her list at the end.
    ASSERT_FALSE(failureOf(m_service.saveFavorite(added)));
    ASSERT_FALSE(failureOf(m_service.removeFavorite(removed)));

    m_account = QStringLiteral("ben");
    EXPECT_EQ(m_service.getFavoritesModel(), m_service.defaultFavorites()) << "a new account starts afresh";
    ASSERT_FALSE(failureOf(m_service.removeFavorite(QStringLiteral("x-ai/grok-4"))));

    m_account = QStringLiteral("ada");
    // Ada's name is restored before the restart, and the service built next reads her entry after
    // Ben's was written.
    restart();
    const FavoritesStorageService again(m_locator, [this] { return m_account; });
    EXPECT_TRUE(again.isFavorite(added));
    EXPECT_FALSE(again.isFavorite(removed));
    EXPECT_TRUE(again.isFavorite(QStringLiteral("x-ai/grok-4"))) << "Ben's removal is his own";
}

TEST_F(FavoritesStorageServiceTest, TheListKeptBeforeAccountsGoesToTheFirstAccountThatReadsOnce) {
    // One valid and one broken text: the takeover moves the text unparsed, so damage in it is
    // neither lost nor replaced by defaults.
    for (const QString& shared : {QStringLiteral("[\"a\",\"b\"]"), QStringLiteral("{not json")}) {
        SCOPED_TRACE(shared.toStdString());
        // Without this the second round would find Ada's entry from the first and have no reason
        // to look at the shared one.
        for (const QString& key : box().keys()) {
            box().remove(key);
        }
        box().put(StorageConstants::favoritesKey(), BoxValue::fromText(shared));

        // A signed-out read must not use up the shared list, because there is no account to give
        // it to.
        m_account.clear();
        EXPECT_EQ(m_service.getFavoritesModel(), m_service.defaultFavorites());
        EXPECT_EQ(sharedText(), shared) << "kept while nobody is signed in";

        m_account = QStringLiteral("ada");
        // The result is ignored because the read itself performs the move. The key list below then
        // holds Ada's entry alone, so the shared one is gone and Ben, who reads next, gets the
        // defaults.
        m_service.getFavoritesModel();
        EXPECT_EQ(storedText(), shared) << "taken over as it stands";
        EXPECT_EQ(box().keys(), QStringList{QStringLiteral("prod_favorites/ada")});

        m_account = QStringLiteral("ben");
        EXPECT_EQ(m_service.getFavoritesModel(), m_service.defaultFavorites());
        // storedText follows m_account, so Ada must be current again before her text is compared.
        m_account = QStringLiteral("ada");
        EXPECT_EQ(storedText(), shared);
    }
}

TEST_F(FavoritesStorageServiceTest, WhileNobodyIsSignedInReadsGiveTheDefaultsAndWritesAreRefused) {
    m_account.clear();
    EXPECT_EQ(m_service.getFavoritesModel(), m_service.defaultFavorites());
    EXPECT_TRUE(m_service.isFavorite(QStringLiteral("x-ai/grok-4")));
    const std::exception_ptr saving = failureOf(m_service.saveFavorite(QStringLiteral("a")));
    ASSERT_TRUE(saving);
    EXPECT_THROW(std::rethrow_exception(saving), std::runtime_error);
    // This id is among the defaults just read, so the failure comes from the missing account and
    // not from an unknown id.
    EXPECT_TRUE(failureOf(m_service.removeFavorite(QStringLiteral("x-ai/grok-4"))));
    EXPECT_TRUE(
        errorLines().last().contains(QStringLiteral("FavoritesStorageService: Error removing favorite: ")));
    // Covers the reads as well: signed out, they return the defaults without seeding an entry.
    EXPECT_TRUE(box().keys().isEmpty()) << "nothing written for nobody";
    const QStringList defaults = m_service.defaultFavorites();
    // The whole default list is passed as the catalogue, so nothing is filtered out and a pair can
    // be drawn.
    EXPECT_EQ(m_service.getRandomBattleModels(QSet<QString>(defaults.begin(), defaults.end())).size(), 2);
}

// One starting list for the draw. fromDefaults is true when the list holds fewer than two
// different ids, so that the pair must come from the defaults. The name becomes part of the test's
// name and has to be unique.
struct BattleCase {
    const char* name;
    QString stored;
    bool fromDefaults;
};

// Adds only the parameter interface, because the base fixture already brings in ::testing::Test.
class FavoritesBattle : public FavoritesStorageServiceTest,
                        public ::testing::WithParamInterface<BattleCase> {};

TEST_P(FavoritesBattle, DrawsTwoDifferentEntries) {
    storeText(GetParam().stored);
    const QStringList pool =
        GetParam().fromDefaults ? m_service.defaultFavorites() : m_service.getFavoritesModel();
    // The catalogue equals the expected pool, so here it never narrows the draw.
    const QSet<QString> everyId(pool.begin(), pool.end());
    // The draw is random, so one round proves little. Picking two entries of a, a, b by position
    // would give a twice in one of three draws; twenty rounds would miss that about 3 times in
    // 10,000.
    for (int round = 0; round < 20; ++round) {
        const QStringList pair = m_service.getRandomBattleModels(everyId);
        ASSERT_EQ(pair.size(), 2);
        EXPECT_NE(pair[0], pair[1]);
        EXPECT_TRUE(pool.contains(pair[0]) && pool.contains(pair[1])) << pair.join(u',').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Favorites, FavoritesBattle,
    ::testing::Values(BattleCase{"two_favorites", QStringLiteral("[\"a\",\"b\"]"), false},
                      BattleCase{"many_favorites", QStringLiteral("[\"a\",\"b\",\"c\",\"d\"]"), false},
                      BattleCase{"one_id_twice_beside_another", QStringLiteral("[\"a\",\"a\",\"b\"]"), false},
                      BattleCase{"one_favorite", QStringLiteral("[\"a\"]"), true},
                      BattleCase{"one_id_twice", QStringLiteral("[\"a\",\"a\"]"), true},
                      BattleCase{"none", QStringLiteral("[]"), true}),
    [](const ::testing::TestParamInfo<BattleCase>& info) { return std::string(info.param.name); });

TEST_F(FavoritesStorageServiceTest, TheDrawTakesOnlyTheFavouritesTheCatalogueHolds) {
    storeText(QStringLiteral("[\"a\",\"b\",\"c\",\"d\"]"));
    for (int round = 0; round < 20; ++round) {
        // The first two ids are favourites and the third is not, so the overlap is exactly b and
        // d. Sets are compared because the order of a pair may vary.
        const QStringList pair = m_service.getRandomBattleModels({"b", "d", "not/a-favourite"});
        EXPECT_EQ(QSet<QString>(pair.begin(), pair.end()), QSet<QString>({"b", "d"}));
    }
    // With a single match the result has one entry, so callers must check the size before using
    // the second.
    EXPECT_EQ(m_service.getRandomBattleModels({"c", "not/a-favourite"}), QStringList{"c"})
        << "one is no pair";
}

TEST_F(FavoritesStorageServiceTest, AnUnreadableValueReadsAsEmptyAndIsSetAsideNotOverwritten) {
    storeText(QStringLiteral("{not json"));
    EXPECT_TRUE(m_service.getFavoritesModel().isEmpty());
    // The second read shows that the first neither repaired nor replaced the text; each logs its
    // own error.
    EXPECT_TRUE(m_service.getFavoritesModel().isEmpty());
    EXPECT_EQ(errorLines().size(), 2) << "logged once per read";
    EXPECT_TRUE(errorLines().front().contains(
        QStringLiteral("FavoritesStorageService: Error retrieving favorites: ")));
    EXPECT_EQ(storedText(), QStringLiteral("{not json")) << "a read does not reseed";

    // Saving over unreadable text starts from an empty list, not from the defaults, and the old
    // text moves to the set-aside values where it can still be recovered.
    ASSERT_FALSE(failureOf(m_service.saveFavorite(QStringLiteral("new/model"))));
    EXPECT_EQ(m_service.getFavoritesModel(), QStringList{QStringLiteral("new/model")});
    const QList<Box::SetAsideValue> aside = box().setAsideValues();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(aside.front().value->toText(), QStringLiteral("{not json"));
}

TEST_F(FavoritesStorageServiceTest, WithoutABoxReadsAreEmptyAndWritesFail) {
    // Takes the box away from the locator and waits for that to finish, so the calls below find no
    // store.
    QCoro::waitFor(m_locator.reset());
    // Empty here, unlike the signed-out case, which answers with the defaults.
    EXPECT_TRUE(m_service.getFavoritesModel().isEmpty());
    EXPECT_FALSE(m_service.isFavorite(QStringLiteral("a")));
    const std::exception_ptr failure = failureOf(m_service.saveFavorite(QStringLiteral("a")));
    EXPECT_TRUE(failure);
    EXPECT_TRUE(
        errorLines().last().contains(QStringLiteral("FavoritesStorageService: Error saving favorite: ")));
    const QStringList defaults = m_service.defaultFavorites();
    // The draw still works, because the default list needs no box.
    EXPECT_EQ(m_service.getRandomBattleModels(QSet<QString>(defaults.begin(), defaults.end())).size(), 2);
}

}  // namespace
