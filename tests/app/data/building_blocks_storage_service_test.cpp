/*
 * Checks how building blocks are stored, listed and deleted, with the service running on the
 * fixture's local store. Tests add blocks through a helper and read them back with getAll(), or
 * write to box() directly when they need stored data that add() would not produce. Service, box
 * and clock are shared within a test, so a delete acts on what the earlier steps left behind.
 */
#include "data/local/building_blocks_storage_service.h"

#include "core/extensions/string_extension.h"

#include "local_store_fixture.h"
#include "support/qt_printers.h"
#include "support/task_outcome.h"

#include <QUuid>

namespace {

class BuildingBlocksStorageServiceTest : public LocalStoreFixture {
protected:
    // failureOf() gives a null pointer on success. The text after << is built only when the
    // expectation fails, so exceptionText() is not called with a null pointer.
    void add(const QString& content, std::optional<QString> source = std::nullopt) {
        const std::exception_ptr failure = failureOf(m_service.add(content, std::move(source)));
        EXPECT_FALSE(failure) << exceptionText(failure).toStdString();
    }

    QStringList contents() {
        QStringList texts;
        for (const BuildingBlock& block : m_service.getAll()) {
            texts.append(block.content);
        }
        return texts;
    }

    BuildingBlocksStorageService m_service{m_locator, m_clock};
};

TEST_F(BuildingBlocksStorageServiceTest, AddsNewestFirstAndKeepsThemAcrossARestart) {
    add(QStringLiteral("first block"), QStringLiteral("msg-1"));
    add(QStringLiteral("second block"));
    const QList<BuildingBlock> blocks = m_service.getAll();
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(contents(), (QStringList{QStringLiteral("second block"), QStringLiteral("first block")}));
    EXPECT_EQ(blocks[1].sourceMessageId, QStringLiteral("msg-1"));
    EXPECT_EQ(blocks[1].createdAt, m_clock.now());
    EXPECT_FALSE(QUuid::fromString(blocks[0].id).isNull());
    EXPECT_EQ(
        m_log.lines().last(),
        QStringLiteral("[I] quillox: BuildingBlocksStorageService | BuildingBlock added: ") + blocks[0].id);

    // The service built after the restart shares no object state with m_service, so equal blocks
    // must have come from the store.
    restart();
    EXPECT_EQ(BuildingBlocksStorageService(m_locator, m_clock).getAll(), blocks);
}

TEST_F(BuildingBlocksStorageServiceTest, BlocksMadeInOneMillisecondAreDeletedOneAtATime) {
    add(QStringLiteral("one"));
    add(QStringLiteral("two"));
    const QList<BuildingBlock> blocks = m_service.getAll();
    ASSERT_NE(blocks[0].id, blocks[1].id) << "no clock tick between them, and still two ids";
    ASSERT_FALSE(failureOf(m_service.deleteBlock(blocks[0])));
    EXPECT_EQ(contents(), QStringList{QStringLiteral("one")});
}

TEST_F(BuildingBlocksStorageServiceTest, BlocksOfEarlierVersionsThatShareAnIdAreDeletedOneAtATime) {
    const Timestamp made = m_clock.now();
    // The id is the creation time in milliseconds: 1700000000123456 microseconds would give
    // 1700000000123. Two blocks made at the same time therefore share it.
    const QString id = QString::number(made.microsecondsSinceEpoch() / 1000);
    const BuildingBlock older{id, QStringLiteral("older"), made, QStringLiteral("older"), std::nullopt};
    const BuildingBlock newer{id, QStringLiteral("newer"), made, QStringLiteral("newer"), std::nullopt};
    box().put(QLatin1String(BuildingBlocksStorageService::kBlocksKey),
              BoxValue::fromList({BoxValue::fromRecord(newer), BoxValue::fromRecord(older)}));

    // The first stored entry with this id is newer, so deleting the first id match would remove
    // the wrong block. The full record has to decide.
    ASSERT_FALSE(failureOf(m_service.deleteBlock(older)));
    EXPECT_EQ(m_service.getAll(), QList<BuildingBlock>{newer});
    // This block equals no stored one, so the id alone decides and the remaining entry goes.
    ASSERT_FALSE(
        failureOf(m_service.deleteBlock(BuildingBlock{id, QStringLiteral("changed"), made, {}, {}})));
    EXPECT_TRUE(m_service.getAll().isEmpty()) << "a block known only by its id goes by its id";
    EXPECT_EQ(m_log.lines().last(),
              QStringLiteral("[I] quillox: BuildingBlocksStorageService | BuildingBlock deleted: ") + id);
}

struct TitleCase {
    const char* name;
    QString content;
    QString title;
};

class BuildingBlockTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(BuildingBlockTitle, IsTheFirstLineShortenedToFiftyUnits) {
    EXPECT_EQ(BuildingBlock::create(GetParam().content).title, GetParam().title);
}

// Fifty UTF-16 units fit unchanged; 51 are cut to 50 and get three dots. The fox takes units 50
// and 51, so a cut after 50 would split it: the pair is dropped whole and 49 letters remain. A
// leading line feed makes the first line, and so the title, empty.
INSTANTIATE_TEST_SUITE_P(
    Contents, BuildingBlockTitle,
    ::testing::Values(
        TitleCase{"fifty_units", QString(50, u'a'), QString(50, u'a')},
        TitleCase{"fifty_one_units", QString(51, u'b'), QString(50, u'b') + QStringLiteral("...")},
        TitleCase{"two_lines", QStringLiteral("headline\nbody text"), QStringLiteral("headline")},
        TitleCase{"long_first_line", QString(60, u'c') + QStringLiteral("\nrest"),
                  QString(50, u'c') + QStringLiteral("...")},
        TitleCase{"starts_with_a_line_feed", QStringLiteral("\ntext"), QString()},
        TitleCase{"surrogate_pair_at_the_cut", QString(49, u'd') + QStringLiteral("🦊 tail"),
                  QString(49, u'd') + QStringLiteral("...")}),
    [](const ::testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

TEST_F(BuildingBlocksStorageServiceTest, AStoredValueThatIsNoListOfBlocksIsKeptAside) {
    box().put(QLatin1String(BuildingBlocksStorageService::kBlocksKey),
              BoxValue::fromList({BoxValue::fromText(QStringLiteral("stray"))}));
    EXPECT_TRUE(m_service.getAll().isEmpty());
    ASSERT_EQ(errorLines().size(), 1);
    EXPECT_TRUE(errorLines().front().startsWith(
        QStringLiteral("[E] quillox: BuildingBlocksStorageService | Failed to get building blocks: ")));

    // Adding after the failed read starts a new list, and the old value must turn up once among
    // the set-aside values instead of being lost.
    add(QStringLiteral("fresh"));
    EXPECT_EQ(contents(), QStringList{QStringLiteral("fresh")});
    ASSERT_EQ(box().setAsideValues().size(), 1);
    EXPECT_EQ(box().setAsideValues().front().value->toList().front().toText(), QStringLiteral("stray"));
}

TEST_F(BuildingBlocksStorageServiceTest, TheKeyIsTheSameInEveryEnvironment) {
    add(QStringLiteral("x"));
    // The key is spelled out instead of taken from kBlocksKey, so a changed constant fails here;
    // lists stored under the old key would no longer be found.
    EXPECT_EQ(box().keys(), QStringList{QStringLiteral("building_blocks_list")});
}

}  // namespace
