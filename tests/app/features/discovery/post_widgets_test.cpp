// The post card, the author header and the entry around them, drawn with pictures from a local picture
// host: which blocks a post gives, the recipe sentence, peeking and enlarged slots, and the header's
// names, pictures and nicknames for each viewer.

#include "features/community/ui/widgets/ingredient_overlay_wrapper.h"
#include "features/community/ui/widgets/post_card.h"
#include "features/community/ui/widgets/post_item.h"
#include "features/community/ui/widgets/post_picture.h"
#include "features/community/ui/widgets/post_tags_row.h"
#include "features/community/ui/widgets/post_user_header.h"
#include "features/community/ui/widgets/reaction_button.h"
#include "features/community/ui/widgets/recipe_sentence.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/image_placeholder_widget.h"

#include "app/features/discovery/discovery_screens_world.h"
#include "support/qt_printers.h"

#include <QTest>

namespace {

// Builds community posts by hand, puts the post widgets into a small shown window and checks what
// they report about themselves. The table-driven suites run one test body per row of expected
// values, while the single tests follow a sequence such as load, press, release or a second
// setPost. Tests that need real picture addresses create a DiscoveryScreensWorld before the
// PostWidgetsHost, so the window and its widgets are destroyed while the world still exists.
// Widgets enter the window through put(), which lets events settle first, because the checks read
// laid-out sizes and positions.
const QChar kMark = Recipe::kIngredientMark;

// The id doubles as the label, so an expected reading such as "[who]" can be written straight from
// the id. A value left out stays an invalid QVariant.
Ingredient slot(const QString& id, IngredientType type, QVariant value = {}) {
    return {.id = id,
            .label = id,
            .type = type,
            .value = std::move(value),
            .placeholder = QStringLiteral("pick")};
}

// The base post has a highlight but no prompt, picture or ingredients set here. Each test then
// changes just the fields it is about, so a row that doesn't touch the highlight still carries "A
// highlight".
CommunityPost post(const QString& id) {
    CommunityPost shown;
    shown.id = id;
    shown.user = CommunityUser{.id = QStringLiteral("author-1"), .displayName = QStringLiteral("Ben Carter")};
    shown.highlight = QStringLiteral("A highlight");
    return shown;
}

/// The post widgets in a themed, localized window of their own, with the sign-in holder they follow.
struct PostWidgetsHost {
    // The scopes are in place before any widget is put into the window, so a widget finds the
    // theme, the language and the sign-in holder from its first moment. The window is shown here
    // because later checks read real geometry.
    explicit PostWidgetsHost(QSize size = RoutedScreensWorld::kDesktop) {
        root = std::make_unique<QWidget>();
        theme = new ThemeScope(root.get(), ZunoTheme::darkThemeData());
        new LocalizationScope(root.get());
        (new CubitScope(root.get()))->provide<AuthCubit>(auth, false);
        column = new QVBoxLayout(root.get());
        column->setAlignment(Qt::AlignTop);
        root->resize(size);
        root->show();
        settleEvents();
    }
    // The order matters: deleting the root destroys the widgets under it while the sign-in holder
    // they follow is still alive. The holder is closed after that, and the last settling lets any
    // work left by the two steps run before the next test.
    ~PostWidgetsHost() {
        root.reset();
        auth->close();
        settleEvents();
    }

    // Adding to the layout makes the widget a child of the root, so the root owns it and the
    // returned pointer is only borrowed. The concrete type is kept, which lets a test create a
    // card and query it in one statement.
    template <typename W>
    W* put(W* widget) {
        column->addWidget(widget);
        settleEvents();
        return widget;
    }

    // The scripted answer has to be set before the sign-in starts, since that answer is what the
    // sign-in returns. Waiting for the task and settling means widgets created afterwards see the
    // user already signed in.
    void signInAs(const AppUser& user) {
        signIn->signInResult = AuthResult::succeeded(user);
        awaitTask(auth->signInWithGoogle());
        settleEvents();
    }

    // Declared before auth because members are initialized in declaration order and auth's
    // initializer uses it.
    std::shared_ptr<ScriptedSignInService> signIn = std::make_shared<ScriptedSignInService>();
    std::shared_ptr<AuthCubit> auth = std::make_shared<AuthCubit>(signIn);
    std::unique_ptr<QWidget> root;
    ThemeScope* theme = nullptr;
    // Owned by the root through Qt's parent link, so it must not be used once the root is reset.
    QVBoxLayout* column = nullptr;
};

// What a card is made of, for one post.
struct CardCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only letters, digits and underscores.
    const char* name;
    // A function rather than a finished post, so the post is built inside the running test and not
    // while the test tables are being registered.
    std::function<CommunityPost()> make;
    std::optional<int> height;
    bool showPrompt;
    bool hasPicture;
    /// The prompt block's text as read, a slot as "[id]"; null for no prompt block.
    const char* prompt;
    // Stays 0 both for a plain text label and for a card without a prompt block, since neither
    // holds a sentence.
    int slotCount;
};

// Brings the three possible outcomes down to one comparable string. "(none)" keeps a missing block
// apart from a block with empty text. The last cast is unchecked, so it relies on every block that
// isn't a RecipeSentence being a QLabel; a new kind of block needs its own branch before it.
QString promptOf(const PostCard& card) {
    if (!card.promptBlock()) {
        return QStringLiteral("(none)");
    }
    if (const auto* sentence = qobject_cast<const RecipeSentence*>(card.promptBlock())) {
        return sentence->readingOrder();
    }
    return static_cast<const QLabel*>(card.promptBlock())->text();
}

class PostCardBlocks : public ::testing::TestWithParam<CardCase> {};

TEST_P(PostCardBlocks, ShowsTheBlocksThePostGives) {
    PostWidgetsHost host;
    const CardCase& row = GetParam();
    PostCard::Options options;
    options.height = row.height;
    options.showPrompt = row.showPrompt;
    // With the tags off, the prompt and the picture are the blocks left to compare, and a fixed
    // height isn't shared with a tags row.
    options.showTags = false;
    auto* card = host.put(new PostCard(row.make(), options));
    EXPECT_EQ(card->picture() != nullptr, row.hasPicture);
    EXPECT_EQ(card->peekButton() != nullptr, row.hasPicture)
        << "every card with a picture has the peek button";
    EXPECT_EQ(promptOf(*card), QString::fromUtf8(row.prompt));
    // qobject_cast gives null for a null pointer as well as for another type, so a card without a
    // block and a card with a plain label both take the zero branch below.
    const auto* sentence = qobject_cast<const RecipeSentence*>(card->promptBlock());
    EXPECT_EQ(sentence ? sentence->slots().size() : 0, row.slotCount);
    // Only rows that ask for a height check it; the other rows let the card choose its own.
    if (row.height) {
        EXPECT_EQ(card->height(), *row.height);
    }
    if (card->picture()) {
        // The picture may sit several widgets deep, so its corner is mapped into the card's
        // coordinates before the rectangles are compared. QRect::contains accepts touching edges,
        // so a picture that exactly fills the inset area passes.
        const QRect picture(card->picture()->mapTo(card, QPoint(0, 0)), card->picture()->size());
        EXPECT_TRUE(QRect(card->rect())
                        .adjusted(PostCard::kInset, PostCard::kInset, -PostCard::kInset, -PostCard::kInset)
                        .contains(picture))
            << "the picture stays inside the rounded panel: " << picture.y() << "+" << picture.height()
            << " in " << card->width() << "x" << card->height();
    }
    if (sentence) {
        // Slots are checked against the whole card, not the inset area: the point is that wrapping
        // the sentence pushes none of them past the card's edge.
        for (const IngredientOverlayWrapper* slot : sentence->slots()) {
            const QRect inCard(slot->mapTo(card, QPoint(0, 0)), slot->size());
            EXPECT_TRUE(card->rect().contains(inCard)) << "slot " << slot->ingredient().id.toStdString();
        }
    }
}

// The trailing lambda turns each row's name into the test name, for example
// Posts/PostCardBlocks.ShowsTheBlocksThePostGives/two_slots_nothing_after_the_second, so a failing
// row can be run alone with a filter.
INSTANTIATE_TEST_SUITE_P(
    Posts, PostCardBlocks,
    ::testing::Values(CardCase{"no_image_starts_with_the_authors_words",
                               [] {
                                   CommunityPost shown = post(QStringLiteral("p1"));
                                   // Both a highlight and a prompt are set, and the expected text
                                   // is the highlight: without ingredients, the prompt is not what
                                   // the card shows.
                                   shown.userPrompt = QStringLiteral("The shared chat's prompt");
                                   shown.ingredients = QList<Ingredient>{};
                                   return shown;
                               },
                               std::nullopt, true, false, "A highlight", 0},
                      CardCase{"a_blank_highlight_shows_the_prompt",
                               [] {
                                   CommunityPost shown = post(QStringLiteral("p1"));
                                   // Two spaces count as no highlight, so the card falls back to
                                   // the prompt.
                                   shown.highlight = QStringLiteral("  ");
                                   shown.userPrompt = QStringLiteral("Only words");
                                   return shown;
                               },
                               std::nullopt, true, false, "Only words", 0},
                      CardCase{"highlight_null_hides_the_prompt",
                               [] {
                                   CommunityPost shown = post(QStringLiteral("p2"));
                                   // A missing highlight differs from a blank one: here there is
                                   // no fallback, and the card has no prompt block even though a
                                   // prompt is set.
                                   shown.highlight.reset();
                                   shown.userPrompt = QStringLiteral("Never shown");
                                   // Nothing in this suite waits for a download. The row needs
                                   // only an address, which is enough for the card to create the
                                   // picture and its peek button.
                                   shown.image = QStringLiteral("http://127.0.0.1:9/none.jpg");
                                   return shown;
                               },
                               std::nullopt, true, true, "(none)", 0},
                      CardCase{"two_slots_nothing_after_the_second",
                               [] {
                                   CommunityPost shown = post(QStringLiteral("p3"));
                                   // The base highlight is still set, yet the recipe sentence is
                                   // expected: marks with ingredients to fill them win over the
                                   // highlight. The first mark takes "who" and the second "hat",
                                   // in list order, and the text ends right at the second slot.
                                   shown.userPrompt =
                                       QStringLiteral("A cat ") + kMark + QStringLiteral(" wearing ") + kMark;
                                   shown.ingredients = QList<Ingredient>{
                                       slot(QStringLiteral("who"), IngredientType::text, "Tom"),
                                       slot(QStringLiteral("hat"), IngredientType::color, QColor(Qt::red))};
                                   return shown;
                               },
                               std::nullopt, true, false, "A cat [who] wearing [hat]", 2},
                      CardCase{"three_slots_two_ingredients_drop_the_third",
                               [] {
                                   CommunityPost shown = post(QStringLiteral("p4"));
                                   // Three marks meet two ingredients. The third mark disappears
                                   // but the spaces on both sides of it remain, so " three "
                                   // followed by " end" reads as "three  end" with two spaces.
                                   shown.userPrompt =
                                       QStringLiteral("One ") + kMark + QStringLiteral(" two ") + kMark +
                                       QStringLiteral(" three ") + kMark + QStringLiteral(" end");
                                   shown.ingredients = QList<Ingredient>{
                                       slot(QStringLiteral("a"), IngredientType::number, 3),
                                       slot(QStringLiteral("b"), IngredientType::text, "x")};
                                   return shown;
                               },
                               std::nullopt, true, false, "One [a] two [b] three  end", 2},
                      CardCase{"a_free_post_shows_its_highlight",
                               [] {
                                   CommunityPost shown = post(QStringLiteral("p5"));
                                   shown.highlight = QStringLiteral("What I wrote myself");
                                   return shown;
                               },
                               std::nullopt, true, false, "What I wrote myself", 0},
                      CardCase{"height_100_without_picture_is_an_empty_panel",
                               [] { return post(QStringLiteral("p6")); }, 100, false, false, "(none)", 0},
                      CardCase{"height_100_picture_takes_what_is_left",
                               [] {
                                   // The base highlight is set here too, but showPrompt is false
                                   // in this row, so no prompt block takes height from the
                                   // picture.
                                   CommunityPost shown = post(QStringLiteral("p7"));
                                   shown.image = QStringLiteral("http://127.0.0.1:9/none.jpg");
                                   return shown;
                               },
                               100, false, true, "(none)", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PostCardPicture, LoadsThePictureOrShowsTheErrorBoxAndFillsAFixedHeight) {
    // Created before the host, so it is destroyed after it and the picture addresses outlive the
    // widgets that load from them.
    DiscoveryScreensWorld world;
    PostWidgetsHost host;
    CommunityPost shown = post(QStringLiteral("pic"));
    shown.image = world.pictureUrl(0);
    auto* card = host.put(new PostCard(shown, {}));
    ASSERT_NE(card->picture(), nullptr);
    // Without a fixed height the picture has its standard height at once, before the download is
    // done, so the card doesn't depend on the loaded picture for its size.
    EXPECT_EQ(card->picture()->height(), PostCard::kPictureHeight);
    // Loading finishes through the event loop, so the phase is waited for instead of read straight
    // after creation.
    ASSERT_TRUE(world.waitFor([card] { return card->picture()->phase() == PostPicture::Phase::shown; }));

    shown.image = world.missingPictureUrl();
    PostCard::Options fixed;
    // With the prompt and tags off, nothing but the two insets competes for the 100 pixels, which
    // gives the exact height checked below.
    fixed.height = 100;
    fixed.showPrompt = false;
    fixed.showTags = false;
    auto* broken = host.put(new PostCard(shown, fixed));
    ASSERT_TRUE(world.waitFor([broken] { return broken->picture()->phase() == PostPicture::Phase::failed; }));
    // The failed picture keeps the same space a loaded one would get: the card's 100 less one
    // inset at the top and one at the bottom.
    EXPECT_EQ(broken->picture()->height(), 100 - 2 * PostCard::kInset);
}

// Which address the picture shows while the peek button is held.
struct PeekCase {
    const char* name;
    QList<Ingredient> ingredients;
    /// Index of the picture host's picture the peek shows; -1 for the post's own.
    int peeked;
};

class PostCardPeek : public ::testing::TestWithParam<PeekCase> {};

TEST_P(PostCardPeek, ShowsTheFirstPictureSlotWithAnAddressWhileHeld) {
    DiscoveryScreensWorld world;
    PostWidgetsHost host;
    CommunityPost shown = post(QStringLiteral("peek"));
    shown.image = world.pictureUrl(0);
    QList<Ingredient> ingredients = GetParam().ingredients;
    for (Ingredient& ingredient : ingredients) {
        // The table is built before any picture host exists, so a row writes "host" where it wants
        // a real address, and the address is filled in here.
        if (ingredient.value.toString() == QLatin1String("host")) {
            ingredient.value = world.pictureUrl(1);
        }
    }
    shown.ingredients = ingredients;
    if (!ingredients.isEmpty()) {
        // One mark per ingredient, so each ingredient has a place in the sentence. Two ingredients
        // give two marks followed by "end"; an empty list leaves the prompt unset.
        shown.userPrompt = QString(ingredients.size(), kMark) + QStringLiteral("end");
    }
    auto* card = host.put(new PostCard(shown, {}));
    QWidget* peek = card->peekButton();
    ASSERT_NE(peek, nullptr);
    // A press without a release keeps the button held, so the checks up to mouseRelease see the
    // card in its peeking state.
    QTest::mousePress(peek, Qt::LeftButton, Qt::NoModifier, peek->rect().center());
    EXPECT_TRUE(card->showIngredientImage());
    const QString expected =
        GetParam().peeked < 0 ? world.pictureUrl(0) : world.pictureUrl(GetParam().peeked);
    EXPECT_EQ(card->picture()->url(), expected);
    // Rows with -1 keep the address that was already set, so only a changed address is waited for
    // and captured.
    if (GetParam().peeked >= 0) {
        ASSERT_TRUE(world.waitFor([card] { return card->picture()->phase() == PostPicture::Phase::shown; }));
        TestScreenshots::save(host.root.get(), QStringLiteral("post_card_peek_held"));
    }
    QTest::mouseRelease(peek, Qt::LeftButton, Qt::NoModifier, peek->rect().center());
    EXPECT_FALSE(card->showIngredientImage());
    // Letting go brings back the post's own address at once, whichever row was peeked at.
    EXPECT_EQ(card->picture()->url(), world.pictureUrl(0));
}

// The rows show which slots are passed over on the way to an address: a text slot, a sketch
// holding PNG bytes instead of an address, and an image slot with an empty string. When no slot is
// left, the picture keeps the post's own address.
INSTANTIATE_TEST_SUITE_P(
    Posts, PostCardPeek,
    ::testing::Values(PeekCase{"no_ingredients_keeps_the_picture", {}, -1},
                      PeekCase{"first_picture_slot_address",
                               {slot(QStringLiteral("word"), IngredientType::text, "x"),
                                slot(QStringLiteral("photo"), IngredientType::image, "host")},
                               1},
                      PeekCase{"bytes_first_then_an_address",
                               {slot(QStringLiteral("drawn"), IngredientType::sketch,
                                     encodePng(QImage(4, 4, QImage::Format_RGB32))),
                                slot(QStringLiteral("photo"), IngredientType::image, "host")},
                               1},
                      PeekCase{"only_an_empty_address",
                               {slot(QStringLiteral("photo"), IngredientType::image, QString(""))},
                               -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PostCardSlots, APictureSlotShowsOneEnlargedPictureWhilePressedAndOtherSlotsNone) {
    DiscoveryScreensWorld world;
    PostWidgetsHost host;
    CommunityPost shown = post(QStringLiteral("slots"));
    shown.userPrompt =
        QStringLiteral("Paint ") + kMark + QStringLiteral(" in ") + kMark + QStringLiteral(" now");
    shown.ingredients =
        QList<Ingredient>{slot(QStringLiteral("photo"), IngredientType::image, world.pictureUrl(2)),
                          slot(QStringLiteral("tint"), IngredientType::color, QColor(Qt::yellow))};
    auto* card = host.put(new PostCard(shown, {}));
    const auto* sentence = qobject_cast<const RecipeSentence*>(card->promptBlock());
    ASSERT_NE(sentence, nullptr);
    ASSERT_EQ(sentence->slots().size(), 2);
    // The slots come in the order of the marks in the prompt, so index 0 is the photo after
    // "Paint" and index 1 the colour after "in".
    IngredientOverlayWrapper* photo = sentence->slots().at(0);
    IngredientOverlayWrapper* tint = sentence->slots().at(1);

    QTest::mousePress(tint, Qt::LeftButton, Qt::NoModifier, tint->rect().center());
    EXPECT_EQ(tint->overlay(), nullptr) << "a colour slot has no picture to enlarge";
    QTest::mouseRelease(tint, Qt::LeftButton, Qt::NoModifier, tint->rect().center());

    QTest::mousePress(photo, Qt::LeftButton, Qt::NoModifier, photo->rect().center());
    // A second press with no release in between must not stack another layer, which the count of
    // exactly one checks.
    QTest::mousePress(photo, Qt::LeftButton, Qt::NoModifier, photo->rect().center());
    // The search starts at the window's root and not at the card, because the layer covers the
    // whole window and would be missed below the card.
    EXPECT_EQ(host.root->findChildren<QWidget*>(QStringLiteral("ingredientOverlay")).size(), 1);
    ASSERT_NE(photo->overlay(), nullptr);
    EXPECT_EQ(photo->overlay()->geometry(), host.root->rect()) << "the layer covers the whole window";
    settleEvents();
    // The pause only serves the screenshot; the layer's count and geometry are already checked by
    // now.
    QTest::qWait(300);
    TestScreenshots::save(host.root.get(), QStringLiteral("post_card_slot_enlarged"));
    QTest::mouseRelease(photo, Qt::LeftButton, Qt::NoModifier, photo->rect().center());
    settleEvents();
    EXPECT_TRUE(host.root->findChildren<QWidget*>(QStringLiteral("ingredientOverlay")).isEmpty());

    QTest::mousePress(photo, Qt::LeftButton, Qt::NoModifier, photo->rect().center());
    // The card goes while the slot is still pressed, so no release will ever arrive to close the
    // layer. The slot's own destruction has to remove it. The pointers photo, tint and sentence
    // are invalid from here on.
    delete card;
    settleEvents();
    EXPECT_TRUE(host.root->findChildren<QWidget*>(QStringLiteral("ingredientOverlay")).isEmpty())
        << "a slot that goes away takes its enlarged picture with it";
}

// Who a header names, for each viewer and author.
struct HeaderCase {
    const char* name;
    /// The signed-in user's id, empty for nobody.
    const char* viewer;
    // May be empty, in which case the nickname is still generated, from the empty id.
    const char* authorId;
    // The name stored with the post. std::nullopt means none was stored, which gives "?" as the
    // letter.
    std::optional<QString> storedName;
    /// The shown name; "nickname" for the nickname of the author id.
    const char* shown;
    /// The placeholder's letter; empty when a picture shows.
    const char* initial;
};

class PostUserHeaderNames : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(PostUserHeaderNames, ShowsTheNameOrTheAuthorsNickname) {
    PostWidgetsHost host;
    const HeaderCase& row = GetParam();
    // Looks at the first character: an empty string begins with the terminating zero, so the
    // signed-out row skips the sign-in.
    if (*row.viewer) {
        // This name matches no stored name in the table, so seeing it in the header proves it came
        // from the signed-in user.
        host.signInAs(signedInUser(QString::fromUtf8(row.viewer), QStringLiteral("My Own Name")));
    }
    CommunityPost shown = post(QStringLiteral("header"));
    shown.modelName = QStringLiteral("gpt-image-1");
    // More topics and hashtags than the header shows. Of three topics and five hashtags, the chips
    // below hold the model name, the first topic and the first two hashtags.
    shown.topics = QStringList{QStringLiteral("Art"), QStringLiteral("Food"), QStringLiteral("Space")};
    shown.hashtags = QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                                 QStringLiteral("four"), QStringLiteral("five")};
    // The author is passed separately from the post, so the row's id and name decide the header,
    // not the "Ben Carter" that post() puts into the post itself.
    auto* header = host.put(new PostUserHeader(
        shown, {.userId = QString::fromUtf8(row.authorId), .displayName = row.storedName}, [] {}));
    // The expected nickname is computed with the generator itself, so this suite checks when a
    // nickname is used; its fixed wording is checked in a separate test.
    const QString expected = qstrcmp(row.shown, "nickname") == 0
                                 ? RandomNicknameGenerator::generate(QString::fromUtf8(row.authorId))
                                 : QString::fromUtf8(row.shown);
    EXPECT_EQ(header->nameLabel()->fullText(), expected);
    const auto* placeholder = qobject_cast<const ImagePlaceholderWidget*>(header->avatar());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->initial(), QString::fromUtf8(row.initial));
    const auto* chips = header->findChild<PostTagsRow*>();
    ASSERT_NE(chips, nullptr);
    EXPECT_EQ(chips->texts(), (QStringList{QStringLiteral("gpt-image-1"), QStringLiteral("Art"),
                                           QStringLiteral("#one"), QStringLiteral("#two")}));
}

// An email-like name is replaced by a nickname for another viewer and for nobody signed in alike.
// Only when viewer and author ids match does the viewer's current name take over.
INSTANTIATE_TEST_SUITE_P(
    Viewers, PostUserHeaderNames,
    ::testing::Values(
        HeaderCase{"other_post", "viewer-1", "author-1", QStringLiteral("Ben Carter"), "Ben Carter", "B"},
        HeaderCase{"own_post_shows_the_current_name", "author-1", "author-1", QStringLiteral("old@mail.test"),
                   "My Own Name", "M"},
        HeaderCase{"email_like_name_is_a_nickname", "viewer-1", "author-1", QStringLiteral("ben@mail.test"),
                   "nickname", "B"},
        HeaderCase{"missing_name_is_a_nickname", "viewer-1", "author-1", std::nullopt, "nickname", "?"},
        HeaderCase{"empty_author_id", "viewer-1", "", std::nullopt, "nickname", "?"},
        HeaderCase{"signed_out_viewer", "", "author-1", QStringLiteral("ben@mail.test"), "nickname", "B"}),
    [](const auto& info) { return std::string(info.param.name); });

// Pins one literal result, so a change to the word lists or to the way the id picks from them
// fails here instead of silently renaming authors. The second call passes true, and then even an
// email-like name is kept as it is.
TEST(PostUserHeaderNicknames, OneAuthorGetsTheSameNicknameOnEveryRun) {
    // Fixed words: the generator's seed is the author id alone.
    EXPECT_EQ(PostUserHeader::shownName(std::nullopt, QStringLiteral("9b2d7c1e-0000-4000-8000-000000000001"),
                                        false),
              QStringLiteral("Purple Tiger"));
    EXPECT_EQ(PostUserHeader::shownName(QStringLiteral("a@b"), QStringLiteral("x"), true),
              QStringLiteral("a@b"));
}

TEST(PostItemRow, ShowsTheCountsAndSendsTheHeartAndTheMoreOptionsTap) {
    PostWidgetsHost host(QSize(480, 900));
    CommunityPost shown = post(QStringLiteral("item"));
    shown.likesCount = 0;
    shown.commentsCount = 4;
    QStringList reactions;
    int moreOptions = 0;
    PostItem::Options options;
    options.onReaction = [&reactions](const QString& reaction) { reactions.append(reaction); };
    options.onMoreOptions = [&moreOptions] { ++moreOptions; };
    auto* item = host.put(new PostItem(shown, options));
    // Zero likes are written out as "0" rather than left blank.
    EXPECT_EQ(item->reactionButton()->countText(), QStringLiteral("0"));
    EXPECT_FALSE(item->reactionButton()->isLiked());
    EXPECT_TRUE(item->tryRecipeCaptionFits());
    QTest::mouseClick(item->reactionButton(), Qt::LeftButton);
    // The heart is two code points, U+2764 and the variation selector U+FE0F. The comparison is
    // exact, so sending the bare U+2764 would fail.
    EXPECT_EQ(reactions, QStringList{QStringLiteral("\u2764\uFE0F")});
    QWidget* more = item->header()->moreOptionsButton();
    QTest::mouseClick(more, Qt::LeftButton, Qt::NoModifier, more->rect().center());
    EXPECT_EQ(moreOptions, 1);

    shown.isLiked = true;
    shown.likesCount = 12;
    // Updates the existing entry instead of creating a new one, and the same reaction button must
    // show the new count and state.
    item->setPost(shown, options);
    settleEvents();
    EXPECT_EQ(item->reactionButton()->countText(), QStringLiteral("12"));
    EXPECT_TRUE(item->reactionButton()->isLiked());
}

// A like's answer brings the post back with its comments: the entry keeps every control, so a click on
// one at that moment lands. Another post keeps the actions row and shows its own header and card.
TEST(PostItemRow, ALikesAnswerKeepsTheControlsAndAnotherPostOnlyItsActions) {
    PostWidgetsHost host(QSize(480, 900));
    CommunityPost shown = post(QStringLiteral("item"));
    int moreOptions = 0;
    PostItem::Options options;
    options.onMoreOptions = [&moreOptions] { ++moreOptions; };
    auto* item = host.put(new PostItem(shown, options));
    // QPointer turns null when its widget is destroyed, so a control that was deleted and rebuilt
    // fails the later comparison even if the new one lands at the same address. Header and card
    // come first in the list, which the index checks and mid(2) below rely on.
    const QList<QPointer<QWidget>> controls{item->header(),         item->card(),
                                            item->reactionButton(), item->commentsButton(),
                                            item->shareButton(),    item->tryRecipeButton()};

    shown.isLiked = true;
    shown.likesCount = 1;
    shown.commentsCount = 1;
    shown.comments = QList<CommunityComment>{CommunityComment{.id = QStringLiteral("c1")}};
    item->setPost(shown, options);
    settleEvents();
    EXPECT_EQ(
        QList<QPointer<QWidget>>({item->header(), item->card(), item->reactionButton(),
                                  item->commentsButton(), item->shareButton(), item->tryRecipeButton()}),
        controls);
    EXPECT_EQ(item->commentsButton()->accessibleDescription(), QStringLiteral("1"))
        << "the count is read anew";
    // The more-options tap goes to the options given last.
    int latestMoreOptions = 0;
    options.onMoreOptions = [&latestMoreOptions] { ++latestMoreOptions; };
    item->setPost(shown, options);
    QWidget* more = item->header()->moreOptionsButton();
    QTest::mouseClick(more, Qt::LeftButton, Qt::NoModifier, more->rect().center());
    // Comparing both counters at once shows that the new handler ran once and that the old one did
    // not run as well.
    EXPECT_EQ(std::pair(moreOptions, latestMoreOptions), std::pair(0, 1));

    CommunityPost other = post(QStringLiteral("other"));
    other.highlight = QStringLiteral("Another highlight");
    // The id differs from the one shown so far, so this is another post and not an update: header
    // and card are replaced.
    item->setPost(other, options);
    settleEvents();
    EXPECT_TRUE(controls.at(0).isNull()) << "the old header is gone";
    EXPECT_TRUE(controls.at(1).isNull()) << "the old card is gone";
    EXPECT_EQ(item->card()->post().highlight, QStringLiteral("Another highlight"));
    // mid(2) leaves out the header and the card, and the four action controls must be the very
    // same objects as at the start.
    EXPECT_EQ(QList<QPointer<QWidget>>({item->reactionButton(), item->commentsButton(), item->shareButton(),
                                        item->tryRecipeButton()}),
              controls.mid(2));
    // The kept reaction button had shown a like and a count of 1, so nothing of the earlier post
    // may remain on it.
    EXPECT_EQ(item->reactionButton()->countText(), QStringLiteral("0"));
    EXPECT_FALSE(item->reactionButton()->isLiked());
    // The new header and card must take the old places above the actions row; simply appending
    // them would put them below it.
    EXPECT_TRUE(item->header()->y() < item->card()->y() && item->card()->y() < item->reactionButton()->y());
}

}  // namespace
