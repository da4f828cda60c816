// The post composer on its route, against the local backend and a local picture host.

#include "features/community/ui/pages/create_post_page.h"
#include "features/community/logic/create_post_cubit.h"
#include "shared/widgets/zuno_image.h"

#include "app/features/community/community_pages_world.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The parts of an open composer that the tests touch. The page owns the widgets, so the pointers
// hold until it closes, which a successful post brings about.
struct Composer {
    // Null when the route did not show the page; the other pointers are then null too.
    CreatePostPage* page = nullptr;
    QPlainTextEdit* text = nullptr;
    QPushButton* post = nullptr;
    QComboBox* privacy = nullptr;
    // A plain QWidget is enough, as the tests just click it and ask whether it is visible.
    QWidget* pick = nullptr;
};

// Goes to /discovery first, so the composer is pushed on top of it and publishing leads back
// there, which the tests wait for. `extra` can carry a post as JSON for the composer to start
// from. The caller has to check the result, as a missing page gives null pointers and no failure
// here.
Composer openComposer(CommunityPagesWorld& world, const QVariant& extra = {}) {
    world.router->router().go(QStringLiteral("/discovery"));
    settleEvents();
    world.router->router().pushNamed(QStringLiteral("community_create"), {}, {}, extra);
    settleEvents();
    Composer composer;
    composer.page = world.find<CreatePostPage>(QStringLiteral("createPostPage"));
    if (composer.page) {
        composer.text = composer.page->findChild<QPlainTextEdit*>(QStringLiteral("createPostText"));
        composer.post = composer.page->findChild<QPushButton*>(QStringLiteral("postButton"));
        composer.privacy = composer.page->findChild<QComboBox*>(QStringLiteral("privacySelector"));
        composer.pick = composer.page->findChild<QWidget*>(QStringLiteral("pickPictureButton"));
    }
    return composer;
}

// Finds the entry by its data, such as "buddies", not by the label "Buddies". QComboBox emits
// activated() for a user's choice but not for setCurrentIndex(), so the signal is sent by hand to
// let the page react as it would to a real choice.
void choosePrivacy(QComboBox* box, const QString& level) {
    const int index = box->findData(level);
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
    settleEvents();
}

// The click is handed to the widget through Qt and not through the X server, so these tests need
// no active window and no wait for delivery.
void tap(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    settleEvents();
}

// Uses EXPECT because ASSERT cannot stand in a function that returns a value. With no rows it
// gives an empty object, so the callers' comparisons go on with missing values instead of reading
// a row that is not there.
QJsonObject onlyPostRow(CommunityWorld& world) {
    // The mixed-case column names are quoted because PostgreSQL folds unquoted names to lower
    // case.
    const QJsonArray rows = world.backend.selectRows(
        QStringLiteral("select highlight, image, \"privacyLevel\", mode, \"modelName\", \"modelId\", "
                       "\"userPrompt\", \"aiResponse\", history, published from public.community_posts"));
    EXPECT_EQ(rows.size(), 1);
    return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
}

// "Post" shows whole in the bar, inside the window.
void expectPostButtonWhole(const QWidget* root, const QPushButton* post) {
    ASSERT_TRUE(post->isVisibleTo(root));
    // A button narrower than its text would cut the label off.
    EXPECT_GE(post->width(), post->fontMetrics().horizontalAdvance(post->text()));
    EXPECT_TRUE(root->rect().contains(QRect(post->mapTo(root, QPoint(0, 0)), post->size())));
}

// One run of the composer: what is entered, then what Post, the privacy box and the stored row
// must look like.
struct ComposerCase {
    // Becomes part of the test's name, for which GoogleTest takes letters, digits and underscores.
    const char* name;
    QString text;
    bool buddies;
    bool addPicture;
    // Needs addPicture as well, since the remove button is asserted to exist.
    bool removePicture;
    bool postEnabled;
    // The stored highlight, or none when nothing may be stored.
    std::optional<QString> stored;
    const char* privacyShown;
};

class ComposerTable : public ::testing::TestWithParam<ComposerCase> {};

TEST_P(ComposerTable, PostFollowsTextPictureAndPrivacy) {
    const ComposerCase& row = GetParam();
    CommunityPagesWorld world;
    Composer composer = openComposer(world);
    ASSERT_NE(composer.page, nullptr);
    EXPECT_FALSE(composer.post->isEnabled());
    // The text goes in before the picture is added and removed. Entered after the removal it would
    // enable Post again, and the case "picture_removed" would no longer test what it states.
    if (!row.text.isEmpty()) {
        composer.text->setPlainText(row.text);
    }
    if (row.buddies) {
        choosePrivacy(composer.privacy, QStringLiteral("buddies"));
    }
    if (row.addPicture) {
        tap(composer.pick);
        ASSERT_NE(composer.page->findChild<ZunoImage*>(QStringLiteral("createPostPicture")), nullptr);
    }
    if (row.removePicture) {
        auto* remove = composer.page->findChild<QWidget*>(QStringLiteral("removePictureButton"));
        ASSERT_NE(remove, nullptr);
        tap(remove);
        EXPECT_EQ(composer.page->findChild<ZunoImage*>(QStringLiteral("createPostPicture")), nullptr);
    }
    settleEvents();
    EXPECT_EQ(composer.post->isEnabled(), row.postEnabled);
    EXPECT_EQ(composer.privacy->currentText(), QString::fromUtf8(row.privacyShown));
    // No value ends the case before Post is tapped. An empty string is something else: the case
    // "picture_without_text" does publish and expects an empty highlight.
    if (!row.stored) {
        return;
    }
    tap(composer.post);
    ASSERT_TRUE(
        CommunityPagesWorld::waitFor([&] { return world.location() == QStringLiteral("/discovery"); }));
    EXPECT_EQ(world.toastMessages(), QStringList{QStringLiteral("Post published successfully")});
    const QJsonObject stored = onlyPostRow(world.community);
    EXPECT_EQ(stored.value(u"highlight").toString(), *row.stored);
    // The picture's address is expected when one was added and kept. In the other cases both a
    // null and an empty column pass, because toString() turns a JSON null into an empty string.
    EXPECT_EQ(stored.value(u"image").toString(),
              row.addPicture && !row.removePicture ? world.placeholderUrl() : QString());
    EXPECT_EQ(stored.value(u"privacyLevel").toString(), row.buddies ? u"buddies" : u"world");
    EXPECT_TRUE(stored.value(u"published").toBool());
    // A post written by hand carries no chat, so the chat's columns stay null.
    EXPECT_TRUE(stored.value(u"mode").isNull());
    EXPECT_TRUE(stored.value(u"history").isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComposerTable,
    ::testing::Values(
        ComposerCase{"empty", QString(), false, false, false, false, std::nullopt, "World"},
        ComposerCase{"blanks_go_as_typed", QStringLiteral("   "), false, false, false, true,
                     QStringLiteral("   "), "World"},
        ComposerCase{"picture_without_text", QString(), false, true, false, true, QString(), "World"},
        ComposerCase{"text_for_buddies", QStringLiteral("Hello all"), true, false, false, true,
                     QStringLiteral("Hello all"), "Buddies"},
        // Removing the picture keeps the privacy level and disables Post until the text changes.
        ComposerCase{"picture_removed", QStringLiteral("Look"), true, true, true, false, std::nullopt,
                     "Buddies"}),
    [](const ::testing::TestParamInfo<ComposerCase>& info) { return std::string(info.param.name); });

TEST(CreatePostPage, TypingAfterRemovingThePictureEnablesPostAgain) {
    CommunityPagesWorld world;
    Composer composer = openComposer(world);
    composer.text->setPlainText(QStringLiteral("Look"));
    tap(composer.pick);
    tap(composer.page->findChild<QWidget*>(QStringLiteral("removePictureButton")));
    EXPECT_FALSE(composer.post->isEnabled());
    // One more character is enough: Post comes back because the text changed, although "Look" was
    // already text that could be posted.
    composer.text->setPlainText(QStringLiteral("Look!"));
    EXPECT_TRUE(composer.post->isEnabled());
}

TEST(CreatePostPage, AFailureKeepsTextPictureAndPrivacyAndSaysSoInPlainWords) {
    CommunityPagesWorld world;
    Composer composer = openComposer(world);
    composer.text->setPlainText(QStringLiteral("Try this"));
    choosePrivacy(composer.privacy, QStringLiteral("buddies"));
    tap(composer.pick);
    // With times = 1 the fault hits the first POST alone, so the second tap below goes through.
    world.community.backend.setFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/community_posts"),
                                     {.status = 500, .times = 1});
    tap(composer.post);
    ASSERT_TRUE(CommunityPagesWorld::waitFor(
        [&] { return composer.page->cubit().state().status == CreatePostStatus::failure; }));
    settleEvents();
    EXPECT_EQ(world.location(), QStringLiteral("/discovery/create"));
    // The size is asserted first, as first() on an empty list is not allowed.
    ASSERT_EQ(world.toastMessages().size(), 1);
    EXPECT_EQ(world.toastMessages().first(), QStringLiteral("Something went wrong, please try again"));
    EXPECT_EQ(composer.text->toPlainText(), QStringLiteral("Try this"));
    EXPECT_EQ(composer.privacy->currentText(), QStringLiteral("Buddies"));
    EXPECT_NE(composer.page->findChild<ZunoImage*>(QStringLiteral("createPostPicture")), nullptr);
    EXPECT_TRUE(composer.post->isEnabled());
    // Counted before the retry, so the single row found at the end must come from the second
    // attempt.
    EXPECT_EQ(world.community.countRows(QStringLiteral("select count(*) from public.community_posts")), 0);

    // Nothing is entered again. That the stored privacy level is still "buddies" shows that the
    // failed attempt left the choice in place and not just its label.
    tap(composer.post);
    ASSERT_TRUE(
        CommunityPagesWorld::waitFor([&] { return world.location() == QStringLiteral("/discovery"); }));
    EXPECT_EQ(onlyPostRow(world.community).value(u"privacyLevel").toString(), QStringLiteral("buddies"));
}

TEST(CreatePostPage, APostHandedOverByAPastChatStartsWithItsPromptAndKeepsItsFields) {
    // The highlight is left unset, so the composer fills its text from the prompt. "Draw a
    // lighthouse" is then expected twice in the row, as highlight and as userPrompt.
    CommunityPost handed;
    handed.userPrompt = QStringLiteral("Draw a lighthouse");
    handed.aiResponse = QStringLiteral("Here is your lighthouse");
    handed.modelName = QStringLiteral("openai/gpt-5-mini");
    handed.modelId = QStringLiteral("openai/gpt-5-mini");
    handed.mode = ChatMode::imagine;
    handed.history =
        QList<QJsonObject>{{{"role", "user"}, {"content", "Draw a lighthouse"}, {"model", ""}, {"image", ""}},
                           {{"role", "assistant"},
                            {"content", "Here is your lighthouse"},
                            {"model", "openai/gpt-5-mini"},
                            {"image", ""}}};
    CommunityPagesWorld world;
    Composer composer = openComposer(world, handed.toJson());
    ASSERT_NE(composer.page, nullptr);
    EXPECT_EQ(composer.text->toPlainText(), QStringLiteral("Draw a lighthouse"));
    EXPECT_TRUE(composer.post->isEnabled());
    tap(composer.post);
    ASSERT_TRUE(
        CommunityPagesWorld::waitFor([&] { return world.location() == QStringLiteral("/discovery"); }));
    const QJsonObject stored = onlyPostRow(world.community);
    EXPECT_EQ(stored.value(u"highlight").toString(), QStringLiteral("Draw a lighthouse"));
    EXPECT_EQ(stored.value(u"userPrompt").toString(), QStringLiteral("Draw a lighthouse"));
    EXPECT_EQ(stored.value(u"aiResponse").toString(), QStringLiteral("Here is your lighthouse"));
    EXPECT_EQ(stored.value(u"modelName").toString(), QStringLiteral("openai/gpt-5-mini"));
    EXPECT_EQ(stored.value(u"modelId").toString(), QStringLiteral("openai/gpt-5-mini"));
    EXPECT_EQ(stored.value(u"mode").toString(), QStringLiteral("imagine"));
    const QJsonArray history = stored.value(u"history").toArray();
    // Both messages of the chat must be stored; the check also covers the access to index 1 that
    // follows.
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history.at(1).toObject().value(u"content").toString(),
              QStringLiteral("Here is your lighthouse"));
}

TEST(CreatePostPage, WithoutAPlaceholderAddressThePictureButtonIsHidden) {
    CommunityPagesWorld world;
    // An empty environment and a path without a file leave the configuration without a placeholder
    // address. It is put in place after the world is built and before the composer opens, so the
    // page is created under it.
    AppConfig::setCurrent(AppConfig::load(QProcessEnvironment(), QStringLiteral("/nonexistent/config.json")));
    Composer composer = openComposer(world);
    // The button is still created but not shown, so the test needs the pointer to exist before it
    // asks about visibility.
    ASSERT_NE(composer.pick, nullptr);
    EXPECT_FALSE(composer.pick->isVisibleTo(composer.page));
}

struct ComposerShotSize {
    const char* name;
    QSize size;
};

class ComposerShots : public ::testing::TestWithParam<ComposerShotSize> {};

// Takes the pictures of three states at each window size and checks the layout in the callback
// that goes with each of them.
TEST_P(ComposerShots, EmptyWithTextAndPictureAndSubmitting) {
    CommunityPagesWorld world(GetParam().size);
    Composer composer = openComposer(world);
    const QString prefix = QStringLiteral("create_post_%1_").arg(QString::fromUtf8(GetParam().name));
    world.snapInBothThemes(prefix + QStringLiteral("empty"),
                           [&] { expectPostButtonWhole(world.root.get(), composer.post); });
    composer.text->setPlainText(QStringLiteral("A lighthouse at dusk, drawn in ink"));
    tap(composer.pick);
    auto* picture = composer.page->findChild<ZunoImage*>(QStringLiteral("createPostPicture"));
    // Waits until the picture is loaded, so the pictures taken next show it and not its loading
    // state.
    ASSERT_TRUE(CommunityPagesWorld::waitFor([&] { return picture->state() == ZunoImage::State::loaded; }));
    world.snapInBothThemes(prefix + QStringLiteral("text_and_picture"), [&] {
        expectPostButtonWhole(world.root.get(), composer.post);
        EXPECT_EQ(picture->height(), 200);
        EXPECT_EQ(picture->width(), composer.text->width());
    });
    // Holds the answer back for three seconds, so that the submitting state lasts while the window
    // is taken in both themes. Without the delay the page could be gone before the first picture.
    world.community.backend.setFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/community_posts"),
                                     {.delay = 3s, .times = 1});
    tap(composer.post);
    ASSERT_EQ(composer.page->cubit().state().status, CreatePostStatus::submitting);
    world.snapInBothThemes(prefix + QStringLiteral("submitting"), [&] {
        // While the post is on its way the spinner takes the button's place, so a second tap has
        // nothing to hit.
        EXPECT_FALSE(composer.post->isVisibleTo(world.root.get()));
        EXPECT_TRUE(composer.page->findChild<QWidget*>(QStringLiteral("createPostSpinner"))
                        ->isVisibleTo(world.root.get()));
    });
    // Lets the delayed post finish before the world is taken down at the end of the test.
    ASSERT_TRUE(
        CommunityPagesWorld::waitFor([&] { return world.location() == QStringLiteral("/discovery"); }));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ComposerShots,
                         ::testing::Values(ComposerShotSize{"desktop", {800, 1000}},
                                           ComposerShotSize{"narrow", {480, 900}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
