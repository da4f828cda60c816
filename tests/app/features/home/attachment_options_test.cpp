/*
 * Checks the card of attachment actions, first alone and then inside the portal that opens it from
 * a button. The first part feeds recording callbacks to the overlay and compares the rows shown
 * and the order of the calls. The second wires the portal to the home cubit: a toggle or dismissal
 * changes the cubit's state, and its stateChanged signal sets the portal's visible flag.
 * Transitions run on a clock the tests advance, so a test has to finish or step them before it
 * looks at the card or its layer.
 */
#include "features/home/widgets/anchored_portal.h"
#include "features/home/widgets/attachments/attachment_options_overlay.h"
#include "features/home/widgets/attachments/attachment_options_portal.h"

#include "core/errors/detached_task.h"
#include "shared/widgets/zuno_svg_icon.h"

#include "app/features/home/input_panels_fixture.h"
#include "app/features/home/labels_fit.h"
#include "support/screenshot.h"

#include <QLabel>

namespace {

using namespace std::chrono_literals;

/// The names of the card's rows, top to bottom.
QStringList optionRows(const QWidget* card) {
    // The search takes direct children, so widgets nested inside a row are not counted. The
    // divider's name also begins with "option", which is why it appears among the rows.
    QList<QWidget*> rows;
    for (QWidget* child : card->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->objectName().startsWith(QLatin1String("option"))) {
            rows.append(child);
        }
    }
    // Child order is not screen order, so the rows are sorted by y. That needs a card that has
    // already been laid out, or the positions mean nothing yet.
    std::sort(rows.begin(), rows.end(), [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    QStringList names;
    for (const QWidget* row : rows) {
        names.append(row->objectName());
    }
    return names;
}

// One caller's set of callbacks with the rows it should give, and one tap with its result.
struct OptionsCase {
    const char* name;
    bool imageOptions;
    QStringList rows;
    /// The row tapped and the callbacks it ran, in order.
    QString tapped;
    // Each list starts with "dismiss", since the card has to close before the chosen action runs.
    QStringList calls;
};

class AttachmentOptionsRows : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(AttachmentOptionsRows, ShowTheGivenOptionsAndDismissBeforeEachAction) {
    const OptionsCase& row = GetParam();
    QStringList calls;
    AttachmentOptionCallbacks callbacks;
    // Makes a callback that appends its own name to calls, so a single list shows which callbacks
    // ran and in what order.
    const auto record = [&calls](const char* name) {
        return [&calls, name] { calls.append(QLatin1String(name)); };
    };
    // Without image options both callbacks stay unset, and the expected rows then lose the divider
    // as well as the two image rows.
    if (row.imageOptions) {
        callbacks.onCreateImage = record("create");
        callbacks.onEditImage = record("edit");
    }
    callbacks.onSelectFiles = record("files");
    callbacks.onSelectImages = record("images");
    callbacks.onTakePhoto = record("photo");
    callbacks.onDismiss = record("dismiss");
    KitHarness window({400, 400});
    auto* card = window.add(new AttachmentOptionsOverlay(callbacks));
    window.root->show();
    // Lets the layout run first, because the row positions and the card's width are read next.
    settleEvents();

    EXPECT_EQ(optionRows(card), row.rows);
    EXPECT_GE(card->width(), AttachmentOptionsOverlay::kMinWidth);
    EXPECT_LE(card->width(), AttachmentOptionsOverlay::kMaxWidth);
    clickShown(card->findChild<QWidget*>(row.tapped));
    // Tapping optionEditImage must give dismiss, edit, images: one tap runs two actions, and the
    // picker comes after the edit callback. Comparing whole lists also catches a callback that
    // runs twice.
    EXPECT_EQ(calls, row.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Callers, AttachmentOptionsRows,
    ::testing::Values(OptionsCase{"input_bar_create",
                                  true,
                                  {"optionCreateImage", "optionEditImage", "optionDivider",
                                   "optionSelectFiles", "optionSelectImages"},
                                  "optionCreateImage",
                                  {"dismiss", "create"}},
                      OptionsCase{"input_bar_edit_picks_images_after",
                                  true,
                                  {"optionCreateImage", "optionEditImage", "optionDivider",
                                   "optionSelectFiles", "optionSelectImages"},
                                  "optionEditImage",
                                  {"dismiss", "edit", "images"}},
                      OptionsCase{"recipe_slot_files",
                                  false,
                                  {"optionSelectFiles", "optionSelectImages"},
                                  "optionSelectFiles",
                                  {"dismiss", "files"}},
                      OptionsCase{"recipe_slot_images",
                                  false,
                                  {"optionSelectFiles", "optionSelectImages"},
                                  "optionSelectImages",
                                  {"dismiss", "images"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The portal in the input bar's wiring, over the real engine and attachment holder

class AttachmentOptionsPortalTest : public InputPanelsFixture {
protected:
    // Builds the button, the portal around it and the window, with the cubit as the one holder of
    // the open or closed state. Call it once per test, before card() or portal is used.
    void makePortal(int width = 800, bool imageOptions = true) {
        ZunoSVGIcon::Options icon;
        icon.size = 32;
        icon.glyph = ZunoGlyph::attachment;
        auto* button = new ZunoSVGIcon(icon);
        button->setObjectName(QStringLiteral("attachButton"));
        AttachmentOptionsPortal::Options options;
        options.isVisible = cubit->state().isAttachmentPortalVisible;
        if (imageOptions) {
            options.callbacks.onCreateImage = [this] { cubit->switchToChatMode(ChatMode::imagine); };
            // Editing only switches the mode here. The image picker that follows an edit tap comes
            // from the card calling onSelectImages as well.
            options.callbacks.onEditImage = [this] { cubit->switchToChatMode(ChatMode::imagine); };
        }
        options.callbacks.onSelectFiles = [this] { detach(attachments->pickFiles()); };
        options.callbacks.onSelectImages = [this] { detach(attachments->pickImages()); };
        // Dismissal does not touch the portal directly. It changes the cubit's state, and the
        // connection below carries that back to the portal.
        options.callbacks.onDismiss = [this] { cubit->closeAttachmentPortal(); };
        options.child = button;
        portal = new AttachmentOptionsPortal(std::move(options), clock);
        // The option above gives the portal its first visibility, and this connection passes on
        // later changes. With the portal as context object, the connection ends when the portal is
        // destroyed.
        QObject::connect(cubit.get(), &HomeCubit::stateChanged, portal,
                         [this] { portal->setVisibleFlag(cubit->state().isAttachmentPortalVisible); });
        makeWindow(width, portal, false);
    }

    // Looked up afresh on each call, as the card comes and goes with the portal's layer. Open the
    // portal before using the result.
    QWidget* card() const { return portal->portal()->card(); }

    AttachmentOptionsPortal* portal = nullptr;
};

TEST_F(AttachmentOptionsPortalTest, OpensBelowTheButtonAndAPressOutsideClosesIt) {
    makePortal();
    cubit->toggleAttachmentPortal();
    finishTransitions();
    ASSERT_NE(card(), nullptr);
    const QRect placed = card()->geometry();
    const QRect button = rectInWindow(portal->child());
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the edge before
    // the gap of 8. A button with top 20 and height 32 has bottom 51, which puts the card at 60.
    EXPECT_EQ(placed.top(), button.bottom() + 1 + 8) << "top centre 8 below the button's bottom centre";
    // Centres are whole pixels, so an odd and an even width can differ by one.
    EXPECT_LE(std::abs(placed.center().x() - button.center().x()), 1);

    // The button is under the layer: pressing it again closes the card like any press outside.
    QTest::mousePress(portal->portal()->layer(), Qt::LeftButton, {}, button.center());
    settleEvents();
    // The state turns false at once, while the layer stays until the fade has finished.
    EXPECT_FALSE(cubit->state().isAttachmentPortalVisible);
    finishTransitions();
    EXPECT_EQ(portal->portal()->layer(), nullptr);

    // Set again while fading out: the card stays and grows back from where it was.
    cubit->toggleAttachmentPortal();
    finishTransitions();
    cubit->closeAttachmentPortal();
    // Stops inside the fade, with the layer still there, so the next toggle meets a half-closed
    // card.
    clock.advance(100ms);
    const double midway = portal->portal()->progress();
    cubit->toggleAttachmentPortal();
    settleEvents();
    EXPECT_NE(portal->portal()->layer(), nullptr);
    // One short step is enough to tell the direction: progress must rise above the midway value,
    // not go on falling or start again from nothing.
    clock.advance(16ms);
    EXPECT_GT(portal->portal()->progress(), midway);
    finishTransitions();
    EXPECT_EQ(portal->portal()->progress(), 1.0);
    EXPECT_NE(portal->portal()->layer(), nullptr);
}

TEST_F(AttachmentOptionsPortalTest, EditImageInAnEmptyChatSwitchesToImagineAndOpensTheImagePicker) {
    loadCatalogue();
    makePortal();
    cubit->toggleAttachmentPortal();
    finishTransitions();
    // Queues an empty answer before the click, so the picker returns without any file, yet its
    // history still records the request.
    FilePicker::setNextPaths({});
    clickShown(card()->findChild<QWidget*>(QStringLiteral("optionEditImage")));
    EXPECT_FALSE(cubit->state().isAttachmentPortalVisible);
    EXPECT_EQ(cubit->state().chatMode, ChatMode::imagine);
    // An ASSERT, because first() below needs an entry. The exact count also catches a picker
    // opened twice by one tap.
    ASSERT_EQ(FilePicker::history().size(), 1);
    EXPECT_EQ(FilePicker::history().first().kind, FilePicker::Kind::images);
    finishTransitions();
    EXPECT_EQ(portal->portal()->layer(), nullptr);
}

struct LooksCase {
    const char* name;
    int width;
    /// The input bar's card has the image options; a recipe slot's card only the pickers.
    bool imageOptions;
};

// The portal fixture is already a test class, so the parameter comes in through WithParamInterface
// and not through a second test base.
class AttachmentOptionsLooks : public AttachmentOptionsPortalTest,
                               public ::testing::WithParamInterface<LooksCase> {};

TEST_P(AttachmentOptionsLooks, TheCardShowsEveryLabelWholeAndDividesOnlyBetweenRows) {
    makePortal(GetParam().width, GetParam().imageOptions);
    cubit->toggleAttachmentPortal();
    finishTransitions();
    movePointerAway();
    window->inEachTheme([&](const QString& suffix) {
        EXPECT_TRUE(window->root->rect().contains(card()->geometry()));
        expectLabelsFit(card(), QStringLiteral("options card"));
        const QStringList rows = optionRows(card());
        // Guards first() and last() against an empty list. A failure here leaves only this call of
        // the lambda, not the test body.
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_NE(rows.first(), QStringLiteral("optionDivider")) << "a divider with nothing above it";
        EXPECT_NE(rows.last(), QStringLiteral("optionDivider")) << "a divider with nothing below it";
        TestScreenshots::save(window->root.get(), QStringLiteral("attachment_options_") +
                                                      QLatin1String(GetParam().name) + suffix);
    });
}

// Both widths run with and without image options. The recipe slot cases check that no stray
// divider is left when the image rows are absent.
INSTANTIATE_TEST_SUITE_P(Cards, AttachmentOptionsLooks,
                         ::testing::Values(LooksCase{"input_bar_800", 800, true},
                                           LooksCase{"input_bar_480", 480, true},
                                           LooksCase{"recipe_slot_800", 800, false},
                                           LooksCase{"recipe_slot_480", 480, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
