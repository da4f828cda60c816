// The model sheet's favourites through the real App on the X server, with keys sent through XTest: a
// favourite marked and one removed in the sheet show at once in the chat's pickers and in the sheet opened
// again, without a restart.

#include "app/features/home/home_road_fixture.h"

#include "core/state/cubit_scope.h"
#include "features/home/cubit/home_cubit.h"
#include "features/home/widgets/models/model_list_model.h"

#include "support/x11_keysyms.h"
#include "support/x11_pointer.h"

namespace {

const QString kFavouritesRoadGptId = QStringLiteral("openai/gpt-5-mini");
const QString kFavouritesRoadClaudeId = QStringLiteral("anthropic/claude-sonnet-4");

class ModelFavouritesRoadTest : public HomeRoadFixture {
protected:
    /// Opens the model sheet with a click on the input's model button; null when its list does not show.
    /// The sheet may come up over the button between the press and the release, so the click is sent
    /// straight to the button.
    ModelListView* openSheet() {
        auto* input = find<AIInput>(QStringLiteral("aiInput"));
        clickWidget(input->findChild<QWidget*>(QStringLiteral("modelButton")));
        ModelListView* list = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    list = find<ModelListView>(QStringLiteral("modelListView"));
                    return list != nullptr && list->isVisible() && list->model()->rowCount() == 2;
                },
                kHomeRoadWaitMs)) {
            return nullptr;
        }
        return list;
    }

    static int rowOf(ModelListView* list, const QString& id) {
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            if (list->rows()->modelAt(row).id == id) {
                return row;
            }
        }
        return -1;
    }

    /// Ctrl+D on `id`'s row, through the X server; waits for the row's mark to turn to `favourite`.
    void toggle(ModelListView* list, const QString& id, bool favourite) {
        list->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([list] { return list->hasFocus(); }, kHomeRoadWaitMs));
        list->setCurrentIndex(list->model()->index(rowOf(list, id), 0));
        m_typist.chord(Keysym::kControlL, 'd');
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->rows()->isFavorite(rowOf(list, id)) == favourite; },
                                    kHomeRoadWaitMs))
            << id.toStdString();
    }

    static QStringList idsOf(const QList<OpenRouterModelModel>& models) {
        QStringList ids;
        for (const OpenRouterModelModel& model : models) {
            ids.append(model.id.value_or(QString()));
        }
        return ids;
    }
};

TEST_F(ModelFavouritesRoadTest, AChangeOfFavouritesShowsAtOnceInThePickersAndTheSheetOpenedAgain) {
    m_snapPrefix = QStringLiteral("model_favourites_road_");
    ASSERT_NO_FATAL_FAILURE(signIn());
    m_window.activateWindow();
    requestX11Activation(static_cast<std::uint32_t>(m_window.winId()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    const std::shared_ptr<HomeCubit> home = CubitScope::of<HomeCubit>(find(QStringLiteral("aiInput")));
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(idsOf(home->state().favoriteModels), QStringList{kFavouritesRoadClaudeId})
        << "the built-in favourite";

    ModelListView* list = openSheet();
    ASSERT_NE(list, nullptr) << "the model sheet does not open";
    ASSERT_NO_FATAL_FAILURE(toggle(list, kFavouritesRoadClaudeId, false));
    ASSERT_NO_FATAL_FAILURE(toggle(list, kFavouritesRoadGptId, true));
    EXPECT_EQ(idsOf(home->state().favoriteModels), QStringList{kFavouritesRoadGptId})
        << "the chat's pickers show the old ones";
    m_typist.tap(Keysym::kEscape);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return find<ModelListView>(QStringLiteral("modelListView")) == nullptr; }, kHomeRoadWaitMs))
        << "the sheet stays open";

    list = openSheet();
    ASSERT_NE(list, nullptr) << "the model sheet does not open again";
    settleEvents();
    snap(QStringLiteral("sheet_again"));
    EXPECT_TRUE(list->rows()->isFavorite(rowOf(list, kFavouritesRoadGptId)));
    EXPECT_FALSE(list->rows()->isFavorite(rowOf(list, kFavouritesRoadClaudeId)));
    EXPECT_EQ(rowOf(list, kFavouritesRoadGptId), 0) << "the favourite comes first";
}

}  // namespace
