// The model sheet's favourites through the real App on the X server, with keys sent through XTest: a
// favourite marked and one removed in the sheet show at once in the chat's pickers and in the sheet opened
// again, without a restart.

#include "app/features/home/home_road_fixture.h"

#include "core/state/cubit_scope.h"
#include "features/home/cubit/home_cubit.h"

namespace {

using ModelFavouritesRoadTest = HomeRoadFixture;

TEST_F(ModelFavouritesRoadTest, AChangeOfFavouritesShowsAtOnceInThePickersAndTheSheetOpenedAgain) {
    m_snapPrefix = QStringLiteral("model_favourites_road_");
    ASSERT_NO_FATAL_FAILURE(signIn());
    m_window.activateWindow();
    requestX11Activation(static_cast<std::uint32_t>(m_window.winId()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    const std::shared_ptr<HomeCubit> home = CubitScope::of<HomeCubit>(find(QStringLiteral("aiInput")));
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(favouriteIds(home->state().favoriteModels), QStringList{kHomeRoadClaudeId})
        << "the built-in favourite";

    ModelListView* list = openModelSheet();
    ASSERT_NE(list, nullptr) << "the model sheet does not open";
    ASSERT_NO_FATAL_FAILURE(toggleFavourite(list, kHomeRoadClaudeId, false));
    ASSERT_NO_FATAL_FAILURE(toggleFavourite(list, kHomeRoadGptId, true));
    EXPECT_EQ(favouriteIds(home->state().favoriteModels), QStringList{kHomeRoadGptId})
        << "the chat's pickers show the old ones";
    ASSERT_NO_FATAL_FAILURE(closeModelSheet());

    list = openModelSheet();
    ASSERT_NE(list, nullptr) << "the model sheet does not open again";
    settleEvents();
    snap(QStringLiteral("sheet_again"));
    EXPECT_TRUE(list->rows()->isFavorite(rowOf(list, kHomeRoadGptId)));
    EXPECT_FALSE(list->rows()->isFavorite(rowOf(list, kHomeRoadClaudeId)));
    EXPECT_EQ(rowOf(list, kHomeRoadGptId), 0) << "the favourite comes first";
}

}  // namespace
