// The building blocks holder and its drawer over a real encrypted box file.

#include "features/editor/cubit/building_blocks_cubit.h"
#include "features/editor/widgets/building_block_item.h"
#include "features/editor/widgets/building_blocks_sidebar.h"

#include "data/local/building_blocks_storage_service.h"
#include "shared/widgets/elided_label.h"

#include "app/data/local_store_fixture.h"
#include "app/shared/kit_harness.h"
#include "support/accessible_tree.h"
#include "support/await_task.h"
#include "support/qt_printers.h"
#include "support/settle_events.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QTest>
#include <QTimeZone>

namespace {

// Runs the holder against a real box file and follows it through the states it publishes, which
// are written here as short strings so that a whole sequence can be compared at once. The storage
// service is built on the fixture's locator, the holder on the service, and the drawer on the
// holder, so a tap in the drawer travels down to the file and comes back as a new state. Failures
// are provoked by closing the box under a live holder. A holder loads when it is constructed, so
// anything it should find must be stored before that.
QString stateName(const BuildingBlocksState& state) {
    if (const auto* loaded = std::get_if<BuildingBlocksLoaded>(&state)) {
        return QStringLiteral("loaded(%1)").arg(loaded->blocks.size());
    }
    if (const auto* error = std::get_if<BuildingBlocksError>(&state)) {
        return QStringLiteral("error: ") + error->message;
    }
    return QStringLiteral("initial");
}

class BuildingBlocksTest : public LocalStoreFixture {
protected:
    // The base set-up has to run first, because the storage service is built from the locator and
    // clock it works with.
    void SetUp() override {
        LocalStoreFixture::SetUp();
        m_storage = std::make_shared<BuildingBlocksStorageService>(m_locator, m_clock);
    }

    // The listener is attached after construction, so the initial load isn't recorded and the
    // published list starts with the first change a test makes.
    std::shared_ptr<BuildingBlocksCubit> makeHolder() {
        auto holder = std::make_shared<BuildingBlocksCubit>(m_storage);
        // The lambda holds a raw pointer because the connection lives as long as the holder. A
        // shared pointer stored there would make the holder keep itself alive.
        QObject::connect(holder.get(), &CubitBase::stateChanged, holder.get(),
                         [this, raw = holder.get()] { m_published.append(stateName(raw->state())); });
        return holder;
    }

    // Gives the contents in the holder's order. An error state and a loaded but empty list both
    // give an empty result, so tests that must tell them apart look at the state's name.
    QStringList contents(const BuildingBlocksCubit& holder) const {
        QStringList texts;
        if (const auto* loaded = std::get_if<BuildingBlocksLoaded>(&holder.state())) {
            for (const BuildingBlock& block : loaded->blocks) {
                texts.append(block.content);
            }
        }
        return texts;
    }

    std::shared_ptr<BuildingBlocksStorageService> m_storage;
    QStringList m_published;
};

TEST_F(BuildingBlocksTest, AFreshHolderIsLoadedAndAddsAndDeletesNewestFirst) {
    awaitTask(m_storage->add(QStringLiteral("stored before")));
    const auto holder = makeHolder();
    EXPECT_EQ(contents(*holder), QStringList{QStringLiteral("stored before")}) << "loaded at construction";

    EXPECT_TRUE(awaitTask(holder->addBlock(QStringLiteral("first"), QStringLiteral("message-1"))));
    EXPECT_TRUE(awaitTask(holder->addBlock(QStringLiteral("second"))));
    EXPECT_EQ(contents(*holder), (QStringList{QStringLiteral("second"), QStringLiteral("first"),
                                              QStringLiteral("stored before")}));
    // Index 1 is the first block added, because the newest is at 0: "second", "first", "stored
    // before".
    EXPECT_EQ(std::get<BuildingBlocksLoaded>(holder->state()).blocks.at(1).sourceMessageId,
              QStringLiteral("message-1"));

    // Copied out of the state, since deleting publishes a new state and a reference into the old
    // list might not survive it.
    const BuildingBlock first = std::get<BuildingBlocksLoaded>(holder->state()).blocks.at(1);
    awaitTask(holder->deleteBlock(first));
    EXPECT_EQ(contents(*holder), (QStringList{QStringLiteral("second"), QStringLiteral("stored before")}));
    // One block was loaded at the start, so two adds and a delete give 2, 3 and 2. Each operation
    // publishes exactly one state.
    EXPECT_EQ(m_published, (QStringList{QStringLiteral("loaded(2)"), QStringLiteral("loaded(3)"),
                                        QStringLiteral("loaded(2)")}));

    restart();
    // The service is rebuilt after the restart, so the blocks listed next must come from the
    // reopened box and not from anything the earlier service held.
    m_storage = std::make_shared<BuildingBlocksStorageService>(m_locator, m_clock);
    EXPECT_EQ(contents(*makeHolder()),
              (QStringList{QStringLiteral("second"), QStringLiteral("stored before")}))
        << "kept in the box file";
}

TEST_F(BuildingBlocksTest, AnAddTheBoxRefusesAnswersFalseAndPublishesTheErrorThenTheList) {
    const auto holder = makeHolder();
    // The box is closed only after the holder has loaded its empty list, so it is the write that
    // fails and not the load.
    box().close();
    EXPECT_FALSE(awaitTask(holder->addBlock(QStringLiteral("lost"))));
    ASSERT_EQ(m_published.size(), 2) << m_published.join(u'\n').toStdString();
    EXPECT_TRUE(m_published.at(0).startsWith(QStringLiteral("error: Failed to add block: ")))
        << m_published.at(0).toStdString();
    // The list returns right after the error, so the holder doesn't stay in its error state and
    // the refused block isn't counted.
    EXPECT_EQ(m_published.at(1), QStringLiteral("loaded(0)"));
    EXPECT_FALSE(
        errorLines().filter(QStringLiteral("BuildingBlocksCubit | Failed to add block: ")).isEmpty());

    // With the box still closed this delete fails too. Unlike a failed add, it reaches only the
    // log, and the published count stays at 2.
    BuildingBlock ghost = BuildingBlock::create(QStringLiteral("ghost"));
    awaitTask(holder->deleteBlock(ghost));
    EXPECT_EQ(m_published.size(), 2) << "a failed delete publishes nothing";
    EXPECT_FALSE(
        errorLines().filter(QStringLiteral("BuildingBlocksCubit | Failed to delete block: ")).isEmpty());
}

TEST_F(BuildingBlocksTest, AStoredValueOfAnotherKindLoadsEmptyAndIsKeptAsideByTheNextAdd) {
    // Puts plain text under the key where the blocks belong. It must be there before the holder is
    // made, since that is when the key is read.
    box().put(QLatin1String(BuildingBlocksStorageService::kBlocksKey),
              BoxValue::fromText(QStringLiteral("stray")));
    const auto holder = makeHolder();
    EXPECT_EQ(stateName(holder->state()), QStringLiteral("loaded(0)"));
    EXPECT_TRUE(awaitTask(holder->addBlock(QStringLiteral("fresh"))));
    EXPECT_EQ(contents(*holder), QStringList{QStringLiteral("fresh")});
    // The add had to replace the stray value to store its own list. The old one is moved aside
    // with its text intact, so it isn't lost by being overwritten.
    ASSERT_EQ(box().setAsideValues().size(), 1);
    EXPECT_EQ(box().setAsideValues().front().value->toText(), QStringLiteral("stray"));
}

// The drawer over the same holder, in a themed window.
class BuildingBlocksSidebarTest : public BuildingBlocksTest {
protected:
    BuildingBlocksSidebar* showSidebar(const std::shared_ptr<BuildingBlocksCubit>& holder) {
        // Without margins the drawer gets the full width of the window, which is created exactly
        // kWidth wide. Any margin would squeeze it and break the width check.
        m_harness.layout->setContentsMargins(0, 0, 0, 0);
        auto* sidebar = m_harness.add(
            new BuildingBlocksSidebar(holder, [this](const QString& text) { m_inserted.append(text); }));
        m_harness.root->show();
        settleEvents();
        return sidebar;
    }

    QStringList shownTitles() const {
        QStringList titles;
        for (const auto* title :
             m_harness.root->findChildren<ElidedLabel*>(QStringLiteral("buildingBlockTitle"))) {
            titles.append(title->fullText());
        }
        return titles;
    }

    KitHarness m_harness{{BuildingBlocksSidebar::kWidth, 700}};
    QStringList m_inserted;
};

TEST_F(BuildingBlocksSidebarTest, ListsTitlesContentAndDatesAndInsertsAndDeletesAtATap) {
    // Ten characters over what a title holds: 60 are cut to 50 followed by three dots.
    const QString longLine(60, u'x');
    awaitTask(m_storage->add(QStringLiteral("\nsecond line only")));
    awaitTask(m_storage->add(longLine + QStringLiteral("\nmore")));
    awaitTask(m_storage->add(QStringLiteral("Short title\nand a body that runs on")));
    const auto holder = makeHolder();
    BuildingBlocksSidebar* sidebar = showSidebar(holder);
    EXPECT_EQ(sidebar->width(), BuildingBlocksSidebar::kWidth);
    EXPECT_EQ(unannouncedScrollAreas(sidebar), QStringList()) << "the blocks take the focus, not their list";
    EXPECT_EQ(shownTitles(), (QStringList{QStringLiteral("Short title"),
                                          QString(50, u'x') + QStringLiteral("..."), QString()}))
        << "an empty first line gives an empty title, not the fallback";
    m_harness.snap(QStringLiteral("editor_drawer_full"));

    QList<BuildingBlockItem*> items = sidebar->findChildren<BuildingBlockItem*>();
    ASSERT_EQ(items.size(), 3);
    // The tap lands near the bottom edge of the item, so its whole area has to respond and not
    // just the title. What gets inserted is the full content with both lines, not the title.
    QTest::mouseClick(items.at(0), Qt::LeftButton, {}, QPoint(20, items.at(0)->height() - 6));
    EXPECT_EQ(m_inserted, QStringList{QStringLiteral("Short title\nand a body that runs on")});

    QTest::mouseClick(items.at(1)->findChild<QWidget*>(QStringLiteral("deleteBuildingBlockButton")),
                      Qt::LeftButton);
    // The delete ends asynchronously, so the test runs the event loop until two items are left or
    // the wait times out. The item pointers gathered earlier may be stale by now, and the titles
    // are looked up afresh.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sidebar->findChildren<BuildingBlockItem*>().size() == 2; }));
    EXPECT_EQ(shownTitles(), (QStringList{QStringLiteral("Short title"), QString()}));
}

TEST_F(BuildingBlocksSidebarTest, ABlockWithoutATitleShowsTheFallbackAndItsTimeInTheAppLanguage) {
    BuildingBlock untitled = BuildingBlock::create(QStringLiteral("body"));
    // A title that is absent differs from one that is empty: only the absent one is replaced by
    // the fallback text.
    untitled.title.reset();
    untitled.createdAt = Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 5), QTime(9, 7)));
    auto* item = m_harness.add(new BuildingBlockItem(untitled, {}, {}));
    m_harness.root->show();
    settleEvents();
    EXPECT_EQ(item->findChild<ElidedLabel*>(QStringLiteral("buildingBlockTitle"))->fullText(),
              QStringLiteral("Untitled Block"));
    EXPECT_EQ(item->findChild<QLabel*>(QStringLiteral("buildingBlockDate"))->text(),
              QStringLiteral("Mar 5, 09:07"));
    // The locale changes the month's name only. The order, the comma and the 24-hour time stay as
    // they are in English.
    EXPECT_EQ(BuildingBlockItem::formatCreatedAt(QDateTime(QDate(2026, 3, 5), QTime(9, 7)),
                                                 QLocale(QLocale::German)),
              QStringLiteral("März 5, 09:07"));
}

TEST_F(BuildingBlocksSidebarTest, ShowsTheEmptyListAndTheError) {
    const auto holder = makeHolder();
    BuildingBlocksSidebar* sidebar = showSidebar(holder);
    auto* empty = sidebar->findChild<QLabel*>(QStringLiteral("noSavedBlocksText"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QStringLiteral("No saved blocks yet"));
    m_harness.snap(QStringLiteral("editor_drawer_empty"));

    box().close();
    // A failed add shows its error for one state; the drawer is seen in it here.
    QString shownError;
    // Qt calls slots in the order they were connected. This one is added after the drawer was
    // built, so it looks once the drawer has reacted to the same state.
    QObject::connect(holder.get(), &CubitBase::stateChanged, sidebar, [&] {
        if (auto* error = sidebar->findChild<QLabel*>(QStringLiteral("buildingBlocksError"))) {
            // Written only when the error label is found, so the list state that follows doesn't
            // erase the text caught here.
            shownError = error->text();
        }
    });
    EXPECT_FALSE(awaitTask(holder->addBlock(QStringLiteral("lost"))));
    // The drawer puts its own "Error: " before the holder's message, which already begins with
    // "Failed to add block: ".
    EXPECT_TRUE(shownError.startsWith(QStringLiteral("Error: Failed to add block: ")))
        << shownError.toStdString();
}

}  // namespace
