/*
 * Checks how the model list is filtered, ordered and refreshed, apart from any widget. One
 * parameterised test builds a state from a small catalogue and compares the ids that
 * filteredModels() returns. The cubit tests share a fixture whose cubit already holds that
 * catalogue, while the favourites store enters the locator when a test asks for it, so a refresh
 * can be made to fail first and succeed later. The last test covers the colours of the modality
 * kinds, with a theme, without one, and with a theme colour that is not valid.
 */
#include "features/home/cubit/list_of_models_cubit.h"
#include "features/home/widgets/models/modality_style.h"

#include "data/local/favorites_storage_service.h"

#include "core/constants/storage_constants.h"

#include "start/theme/colors_extension.h"

#include "app/data/local_store_fixture.h"
#include "support/await_task.h"
#include "support/qt_printers.h"

#include <QSignalSpy>

namespace {

// Text in and text out are the defaults, so a case spells out just the kinds that set its model
// apart. An empty optional gives a model without a name, which a name search has to cope with.
OpenRouterModelModel catalogueModel(const QString& id, std::optional<QString> name,
                                    QStringList inputs = {QStringLiteral("text")},
                                    QStringList outputs = {QStringLiteral("text")}) {
    OpenRouterModelModel model;
    model.id = id;
    model.name = std::move(name);
    model.architecture = OpenRouterModelArchitectureModel{.inputModalities = std::move(inputs),
                                                          .outputModalities = std::move(outputs)};
    return model;
}

QStringList idsOf(const QList<OpenRouterModelModel>& models) {
    QStringList ids;
    for (const OpenRouterModelModel& model : models) {
        // A model without an id still adds an empty string, so the list keeps one entry per model
        // and a wrong count shows up in the comparison.
        ids.append(model.id.value_or(QString()));
    }
    return ids;
}

// A small catalogue with every shape the filter cares about.
QList<OpenRouterModelModel> sampleCatalogue() {
    return {
        catalogueModel(QStringLiteral("gpt"), QStringLiteral("GPT Chat")),
        catalogueModel(QStringLiteral("nameless"), std::nullopt),
        catalogueModel(QStringLiteral("listener"), QStringLiteral("Listener"),
                       {QStringLiteral("text"), QStringLiteral("audio")}),
        catalogueModel(QStringLiteral("painter"), QStringLiteral("Painter Pro"), {QStringLiteral("text")},
                       {QStringLiteral("image")}),
        catalogueModel(QStringLiteral("filer"), QStringLiteral("File Reader"), {QStringLiteral("file")},
                       {QStringLiteral("speech_to_text")}),
        catalogueModel(QStringLiteral("seer"), QStringLiteral("seer"), {QStringLiteral("video")}, {}),
    };
}

// One row of the table below. The name becomes part of the test's name, where GoogleTest accepts
// letters, digits and underscores but no blanks.
struct FilterCase {
    const char* name;
    QString search;
    QList<OutputModality> filters;
    QStringList favoriteIds;
    QStringList expectedIds;
};

class ListOfModelsFiltering : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ListOfModelsFiltering, ShowsTheMatchingModelsFavouritesFirst) {
    const QList<OpenRouterModelModel> catalogue = sampleCatalogue();
    QList<OpenRouterModelModel> favorites;
    for (const QString& id : GetParam().favoriteIds) {
        // These stand-alone copies carry the id as name and plain text kinds, unlike their
        // catalogue entries. The painter copy has no image output, so the image filter case passes
        // only if the filter looks at the catalogue's own entry.
        favorites.append(catalogueModel(id, id));
    }
    ListOfModelsState state = ListOfModelsState::initial(favorites, catalogue);
    state.searchQuery = GetParam().search;
    state.selectedModalityFilters = GetParam().filters;
    // Comparing id lists checks content and order in one go. For favourites seer, absent and
    // listener the result starts with listener, seer: catalogue order, not the order given, and
    // absent is dropped because the catalogue has no such model.
    EXPECT_EQ(idsOf(state.filteredModels()), GetParam().expectedIds);
}

// Some expectations rest on near misses. The search "filer" finds nothing because the model with
// that id is named "File Reader", and the text filter leaves that model out although its output
// "speech_to_text" contains the word. A single blank is a real search: it drops the nameless model
// and all one-word names.
INSTANTIATE_TEST_SUITE_P(
    ListOfModels, ListOfModelsFiltering,
    ::testing::Values(
        FilterCase{"nothing_keeps_the_catalogue",
                   {},
                   {},
                   {},
                   {"gpt", "nameless", "listener", "painter", "filer", "seer"}},
        FilterCase{"capitals_search_like_small_letters", QStringLiteral("PAINTER"), {}, {}, {"painter"}},
        FilterCase{"small_letters_search_like_capitals", QStringLiteral("painter"), {}, {}, {"painter"}},
        FilterCase{"ids_are_not_searched", QStringLiteral("filer"), {}, {}, {}},
        FilterCase{
            "a_blank_keeps_names_with_a_blank", QStringLiteral(" "), {}, {}, {"gpt", "painter", "filer"}},
        FilterCase{"audio_or_video_matches_on_input",
                   {},
                   {OutputModality::audio, OutputModality::video},
                   {},
                   {"listener", "seer"}},
        FilterCase{"text_matches_either_side",
                   {},
                   {OutputModality::text},
                   {},
                   {"gpt", "nameless", "listener", "painter"}},
        FilterCase{"image_matches_an_image_maker", {}, {OutputModality::image}, {}, {"painter"}},
        FilterCase{"document_never_matches_file", {}, {OutputModality::document}, {}, {}},
        FilterCase{"favourites_come_first_in_catalogue_order",
                   {},
                   {},
                   {"seer", "absent", "listener"},
                   {"listener", "seer", "gpt", "nameless", "painter", "filer"}},
        FilterCase{"a_filtered_out_favourite_stays_out",
                   QStringLiteral("e"),
                   {OutputModality::image},
                   {"seer", "painter"},
                   {"painter"}}),
    [](const auto& info) { return std::string(info.param.name); });

class ListOfModelsCubitTest : public LocalStoreFixture {
protected:
    void registerFavorites(const QStringList& ids) {
        // The JSON array is joined by hand, so ids must be non-empty and free of quotes and
        // backslashes. For seer and gpt the stored text is ["seer","gpt"].
        box().put(StorageConstants::favoritesKey(),
                  BoxValue::fromText(QStringLiteral("[\"") + ids.join(QStringLiteral("\",\"")) +
                                     QStringLiteral("\"]")));
        // The factory runs when the service is first requested. Until a test calls this helper the
        // locator has no favourites store, which is what makes a refresh fail.
        m_locator.registerLazySingleton<FavoritesStorageService>([this] {
            return std::make_shared<FavoritesStorageService>(m_locator,
                                                             [] { return QStringLiteral("reader"); });
        });
    }

    // Built with no favourites and the full sample catalogue. The locator belongs to the base
    // fixture and so exists before the cubit that uses it.
    ListOfModelsCubit m_cubit{m_locator, ListOfModelsState::initial({}, sampleCatalogue())};
};

// Each toggle publishes one state, adding or removing its filter, which makes four. Clearing an
// already empty selection must leave the count at four, so listeners do not rebuild for nothing.
TEST_F(ListOfModelsCubitTest, TogglingTwiceLeavesNoFilterAndClearingNothingPublishesNothing) {
    QSignalSpy published(&m_cubit, &ListOfModelsCubit::stateChanged);
    m_cubit.toggleModalityFilter(OutputModality::video);
    m_cubit.toggleModalityFilter(OutputModality::text);
    EXPECT_EQ(m_cubit.state().selectedModalityFilters,
              (QList<OutputModality>{OutputModality::video, OutputModality::text}))
        << "selection order is kept";
    m_cubit.toggleModalityFilter(OutputModality::video);
    m_cubit.toggleModalityFilter(OutputModality::text);
    EXPECT_TRUE(m_cubit.state().selectedModalityFilters.isEmpty());
    EXPECT_EQ(published.size(), 4);

    m_cubit.clearModalityFilters();
    EXPECT_EQ(published.size(), 4);
    m_cubit.updateSearchQuery(QStringLiteral("  Pro "));
    EXPECT_EQ(m_cubit.state().searchQuery, QStringLiteral("  Pro ")) << "kept untrimmed";
}

// The stored list holds an unknown id and a duplicate in reverse order: seer, gone, gpt, seer must
// come out as gpt, seer.
TEST_F(ListOfModelsCubitTest, RefreshTakesTheStoredFavouritesInCatalogueOrderOnce) {
    registerFavorites(
        {QStringLiteral("seer"), QStringLiteral("gone"), QStringLiteral("gpt"), QStringLiteral("seer")});
    QList<ZunoStatus> statuses;
    QObject::connect(&m_cubit, &ListOfModelsCubit::stateChanged,
                     [&] { statuses.append(m_cubit.state().status); });
    awaitTask(m_cubit.refreshFavorites());
    EXPECT_EQ(statuses, (QList<ZunoStatus>{ZunoStatus::loading, ZunoStatus::success}));
    EXPECT_EQ(idsOf(m_cubit.state().favoriteModels), (QStringList{"gpt", "seer"}));
    // The first three rows show the move: gpt already leads the catalogue, seer jumps from last to
    // second, and nameless follows as the first model that is no favourite.
    EXPECT_EQ(idsOf(m_cubit.state().filteredModels()).mid(0, 3), (QStringList{"gpt", "seer", "nameless"}));
}

// The error text outlives the next success, so a reader of the state has to go by status and not
// by whether errorMessage is filled.
TEST_F(ListOfModelsCubitTest, AFailedRefreshShowsItsErrorAndALaterSuccessKeepsTheText) {
    awaitTask(m_cubit.refreshFavorites());
    EXPECT_EQ(m_cubit.state().status, ZunoStatus::error);
    EXPECT_EQ(m_cubit.state().errorMessage, QStringLiteral("Failed to refresh favorites"));
    // An assertion rather than an expectation, because front() on an empty list is undefined.
    ASSERT_EQ(errorLines().size(), 1);
    EXPECT_TRUE(
        errorLines().front().contains(QStringLiteral("ListOfModelsCubit: Error refreshing favorites: ")));

    registerFavorites({QStringLiteral("painter")});
    awaitTask(m_cubit.refreshFavorites());
    EXPECT_EQ(m_cubit.state().status, ZunoStatus::success);
    EXPECT_EQ(idsOf(m_cubit.state().favoriteModels), QStringList{"painter"});
    EXPECT_EQ(m_cubit.state().errorMessage, QStringLiteral("Failed to refresh favorites"));
}

TEST(ModalityColor, KindsShareTheirThemeColourAndFallBackToStockColours) {
    const ColorsExtension colors = ColorsExtension::standard();
    EXPECT_EQ(modalityColor(OutputModality::code, &colors), QColor::fromRgba(0xFFFC9E11));
    EXPECT_EQ(modalityColor(OutputModality::image, &colors), colors.cyan);
    // Sets drop duplicates, so seven entries after seven kinds prove that no two kinds share a
    // colour, once with the theme and once with the null theme.
    QSet<QRgb> themed;
    QSet<QRgb> stock;
    for (InputModality kind :
         {InputModality::text, InputModality::image, InputModality::file, InputModality::audio,
          InputModality::video, InputModality::code, InputModality::document}) {
        themed.insert(modalityColor(kind, &colors).rgba());
        stock.insert(modalityColor(kind, static_cast<const ColorsExtension*>(nullptr)).rgba());
        // The lookup goes by the input kind's text and may find no output kind; where it finds
        // one, both must have the same colour.
        if (const std::optional<OutputModality> output = outputModalityFromString(toString(kind))) {
            EXPECT_EQ(modalityColor(*output, &colors), modalityColor(kind, &colors))
                << toString(kind).toStdString();
        }
    }
    EXPECT_EQ(themed.size(), 7) << "every kind has a colour of its own";
    EXPECT_EQ(stock.size(), 7);
    EXPECT_EQ(modalityColor(InputModality::text, static_cast<const ColorsExtension*>(nullptr)),
              QColor::fromRgba(0xFF2196F3));

    ColorsExtension missing = colors;
    // A default-constructed QColor is invalid. The theme is present but this entry is unusable, so
    // the stock colour has to step in for it alone.
    missing.cyan = QColor();
    EXPECT_EQ(modalityColor(InputModality::image, &missing), QColor::fromRgba(0xFF00BCD4));
}

}  // namespace
