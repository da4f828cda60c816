/*
 * Runs the recipe sentence editor inside its screen and checks that each chip mark in the text
 * stays paired with the right ingredient. The fixture builds the screen in a themed host, acts on
 * its editor through key events, clicks and direct calls, and reads the outcome back as marker
 * text and an id list. A table of edits shares one parameterised test; the other tests cover
 * completion, the type buttons and the layout. The fake clock ties them together, since the ids of
 * new chips come from its milliseconds. open() has to run before the helpers that touch the
 * editor.
 */
#include "features/home/widgets/recipe/widgets/recipe_structure_screen.h"
#include "features/home/widgets/recipe/widgets/recipe_text_editing_controller.h"

#include "start/theme/theme_scope.h"

#include "app/features/home/labels_fit.h"
#include "app/shared/kit_harness.h"
#include "support/fake_clock.h"
#include "support/settle_events.h"

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <ostream>

#include <functional>

namespace {

// A chip takes up exactly one character of the plain text, so it counts as one position in the
// cursor offsets used below.
const QChar kChipMark(Recipe::kIngredientMark);

// The label is taken from the type's name.
Ingredient slot(const QString& id, IngredientType type = IngredientType::image, QVariant value = {}) {
    return Ingredient{
        .id = id, .label = toString(type), .type = type, .value = std::move(value), .placeholder = {}};
}

// "a " [A] " and " [B]: the sentence most edits start from.
Recipe twoChips() {
    // Cursor positions: "a " fills 0 and 1, A sits at 2, " and " fills 3 to 7, B sits at 8, and
    // the text ends at 9.
    return Recipe{.id = QStringLiteral("r"),
                  .parts = {TextPart{.text = QStringLiteral("a ")},
                            IngredientPart{.ingredient = slot(QStringLiteral("A"))},
                            TextPart{.text = QStringLiteral(" and ")},
                            IngredientPart{.ingredient = slot(QStringLiteral("B"), IngredientType::text)}}};
}

// [A][B] with nothing between.
Recipe adjacentChips() {
    // Position 1 is the only caret place between the two chips, so Backspace and Delete there must
    // pick different ones.
    return Recipe{.id = QStringLiteral("r"),
                  .parts = {IngredientPart{.ingredient = slot(QStringLiteral("A"))},
                            IngredientPart{.ingredient = slot(QStringLiteral("B"))}}};
}

// The members are public because the edit lambdas of the table reach them from outside the class.
class RecipeStructureTest : public ::testing::Test {
public:
    RecipeStructureTest() : window({800, 1000}) {}

    // Passing nullopt starts with an empty sentence. The screen pointer is kept as well as
    // returned, so the helpers can find the editor later.
    RecipeStructureScreen* open(std::optional<Recipe> recipe) {
        // As in the flow, which is dark in both themes.
        auto* flow = window.add(new QWidget);
        new ThemeScope(flow);
        auto* layout = new QVBoxLayout(flow);
        // The first callback is a no-op; the second stores the finished recipe, so a test can tell
        // "not completed" from "completed" by whether the optional is set.
        screen = new RecipeStructureScreen([] {}, [this](Recipe done) { completed = std::move(done); },
                                           std::move(recipe), clock);
        layout->addWidget(screen);
        window.root->show();
        settleEvents();
        return screen;
    }
    // Dereferences the screen, which is null until open() has run.
    RecipeTextEditingController& editor() const { return *screen->editor(); }

    // The order is that of the editor's ingredient list, which the tests compare with the order of
    // the marks in the text.
    QStringList ids() const {
        QStringList found;
        for (const Ingredient& ingredient : editor().ingredients()) {
            found.append(ingredient.id);
        }
        return found;
    }
    /// The text with "#" for each marker.
    QString markers() const { return editor().toPlainText().replace(kChipMark, QChar(u'#')); }

    // The anchor may lie after the position: select(5, 2) covers the same text as select(2, 5) but
    // leaves the caret on the left. textCursor() returns a copy, so the changed cursor has to be
    // set back on the editor.
    void select(int anchor, int position) {
        QTextCursor cursor = editor().textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        editor().setTextCursor(cursor);
    }
    void caretAt(int position) { select(position, position); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(&editor(), key, modifiers);
    }
    // Moves the clock on before inserting, because a new id is the clock's time in milliseconds.
    // Two calls starting at 5000 give 5001 and 5002; without the step both chips would get the
    // same id.
    void add(IngredientType type) {
        clock.advance(std::chrono::milliseconds(1));
        editor().addIngredient(type);
    }

    // Declared before the window so that it is destroyed after it, and with it after the screen
    // that was handed this clock.
    FakeClock clock;
    KitHarness window;
    RecipeStructureScreen* screen = nullptr;
    std::optional<Recipe> completed;
};

// One row of the table: the edit runs on an opened screen, and afterwards both the text and the
// ids have to match.
struct EditCase {
    const char* name;
    std::optional<Recipe> start;
    std::function<void(RecipeStructureTest&)> edit;
    QString markers;
    /// "new" stands for the ids made by the edit, in order of making.
    QStringList ids;
};

// GoogleTest finds this overload by argument lookup and prints the row's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const EditCase& row, std::ostream* out) {
    *out << row.name;
}

class RecipeEdits : public RecipeStructureTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(RecipeEdits, KeepEachChipBoundToItsIngredient) {
    const EditCase& test = GetParam();
    open(test.start);
    // Taken before the edit runs; the 1 matches the step add() makes before its first insertion. A
    // clock at 5000 ms gives 5001 here.
    const qint64 firstNew = clock.now().microsecondsSinceEpoch() / 1000 + 1;
    test.edit(*this);
    QStringList expected;
    qint64 next = firstNew;
    for (const QString& id : test.ids) {
        // Each "new" takes the next millisecond, so a row that makes a chip, deletes it and then
        // makes another could not be described this way.
        expected.append(id == u"new" ? QString::number(next++) : id);
    }
    // The text alone is not enough: deleting either of two adjacent chips leaves "#", and only the
    // ids show which one went.
    EXPECT_EQ(markers(), test.markers);
    EXPECT_EQ(ids(), expected);
}

// The last argument turns each row's name into the test's name, so names must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Edits, RecipeEdits,
    ::testing::Values(EditCase{"insertAtTheEndThenOneBackspace",
                               std::nullopt,
                               [](RecipeStructureTest& t) {
                                   // The chip lands at position 6 with the caret behind it. One
                                   // Backspace must remove it whole and leave the typed space
                                   // before it.
                                   QTest::keyClicks(&t.editor(), QStringLiteral("a cat "));
                                   t.add(IngredientType::image);
                                   t.key(Qt::Key_Backspace);
                               },
                               QStringLiteral("a cat "),
                               {}},
                      EditCase{"insertBeforeAChipThenDeleteIt",
                               twoChips(),
                               [](RecipeStructureTest& t) {
                                   t.caretAt(0);
                                   t.add(IngredientType::sketch);
                                   // add() has already moved the clock, so its current millisecond
                                   // is the id the chip was given. Being first in the list shows
                                   // that it was put before A, not appended.
                                   EXPECT_EQ(t.ids().first(),
                                             QString::number(t.clock.now().microsecondsSinceEpoch() / 1000));
                                   t.key(Qt::Key_Backspace);
                               },
                               QStringLiteral("a # and #"),
                               {QStringLiteral("A"), QStringLiteral("B")}},
                      EditCase{"aWordReplaced",
                               std::nullopt,
                               [](RecipeStructureTest& t) {
                                   t.editor().setPlainText(QStringLiteral("a cat sleeps"));
                                   // "cat" fills positions 2 to 4; the end of a selection is
                                   // exclusive, hence 5.
                                   t.select(2, 5);
                                   t.add(IngredientType::text);
                               },
                               QStringLiteral("a # sleeps"),
                               {QStringLiteral("new")}},
                      EditCase{"aRightToLeftSelection",
                               std::nullopt,
                               [](RecipeStructureTest& t) {
                                   t.editor().setPlainText(QStringLiteral("a cat sleeps"));
                                   t.select(5, 2);
                                   t.add(IngredientType::text);
                               },
                               QStringLiteral("a # sleeps"),
                               {QStringLiteral("new")}},
                      EditCase{"aRangeWithTwoChipsDeleted",
                               twoChips(),
                               [](RecipeStructureTest& t) {
                                   // Covers the space at 1, both chips and the words between them,
                                   // so only "a" is left and both ingredients must go.
                                   t.select(1, 9);
                                   t.key(Qt::Key_Delete);
                               },
                               QStringLiteral("a"),
                               {}},
                      EditCase{"aSelectionWithChipsReplaced",
                               twoChips(),
                               [](RecipeStructureTest& t) {
                                   // Starts on the first chip and runs to the end, so "a " stays
                                   // and one new chip takes the place of two old ones.
                                   t.select(2, 9);
                                   t.add(IngredientType::number);
                               },
                               QStringLiteral("a #"),
                               {QStringLiteral("new")}},
                      EditCase{"theFirstOfTwoAdjacentChipsDeleted",
                               adjacentChips(),
                               [](RecipeStructureTest& t) {
                                   t.caretAt(1);
                                   t.key(Qt::Key_Backspace);
                               },
                               QStringLiteral("#"),
                               {QStringLiteral("B")}},
                      EditCase{"theSecondOfTwoAdjacentChipsDeleted",
                               adjacentChips(),
                               [](RecipeStructureTest& t) {
                                   t.caretAt(1);
                                   t.key(Qt::Key_Delete);
                               },
                               QStringLiteral("#"),
                               {QStringLiteral("A")}},
                      EditCase{"aPastedMarkIsDropped",
                               twoChips(),
                               [](RecipeStructureTest& t) {
                                   // The clipboard carries a bare mark with no ingredient behind
                                   // it. If it were kept, the text would show three marks for two
                                   // ingredients.
                                   QGuiApplication::clipboard()->setText(QStringLiteral(" x") + kChipMark +
                                                                         QStringLiteral("y"));
                                   t.caretAt(t.editor().toPlainText().size());
                                   t.editor().paste();
                               },
                               QStringLiteral("a # and # xy"),
                               {QStringLiteral("A"), QStringLiteral("B")}},
                      EditCase{
                          "undoBringsTheChipBackAndRedoTakesItAgain",
                          twoChips(),
                          [](RecipeStructureTest& t) {
                              // Just behind A, which sits at 2. Removing it leaves the spaces from
                              // both sides next to each other, hence the double space expected
                              // below.
                              t.caretAt(3);
                              t.key(Qt::Key_Backspace);
                              EXPECT_EQ(t.ids(), QStringList{QStringLiteral("B")});
                              t.editor().undo();
                              // The extra parentheses keep the commas inside the braces from
                              // splitting the macro's arguments.
                              EXPECT_EQ(t.ids(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
                              t.editor().redo();
                          },
                          QStringLiteral("a  and #"),
                          {QStringLiteral("B")}}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST_F(RecipeStructureTest, CompletesIntoARecipeWithTheValuesKept) {
    Recipe filled = twoChips();
    // Index 1 is the image slot A. The bytes are no real picture; they only have to come back
    // equal.
    std::get<IngredientPart>(filled.parts[1]).ingredient.value = QByteArray("png");
    open(filled);
    EXPECT_EQ(markers(), QStringLiteral("a # and #"));
    screen->handleComplete();
    ASSERT_TRUE(completed);
    EXPECT_EQ(completed->parts, filled.parts) << "back from the fill step, the values stay";
}

TEST_F(RecipeStructureTest, CompletingNothingDoesNothingAndPlainTextGivesOneTextPart) {
    open(std::nullopt);
    screen->handleComplete();
    EXPECT_FALSE(completed);
    QTest::keyClicks(&editor(), QStringLiteral("just words"));
    // Goes through the button this time, on the same screen, so the ignored attempt before must
    // not block a later one.
    QTest::mouseClick(screen->findChild<QWidget*>(QStringLiteral("recipeTryButton")), Qt::LeftButton);
    settleEvents();
    ASSERT_TRUE(completed);
    EXPECT_EQ(completed->parts, (QList<RecipePart>{TextPart{.text = QStringLiteral("just words")}}));
}

TEST_F(RecipeStructureTest, TheTypeButtonsInsertTheirSlotsAtTheCaret) {
    open(std::nullopt);
    for (const char* type : {"image", "text", "sketch", "number", "color"}) {
        // The buttons bypass add(), so the clock is moved on here to give each chip an id of its
        // own.
        clock.advance(std::chrono::milliseconds(1));
        auto* button = screen->findChild<QWidget*>(QStringLiteral("recipeTypeButton_") + QLatin1String(type));
        ASSERT_NE(button, nullptr) << type;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QStringList labels;
    for (const Ingredient& ingredient : editor().ingredients()) {
        labels.append(ingredient.label);
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("image"), QStringLiteral("text"), QStringLiteral("sketch"),
                                   QStringLiteral("number"), QStringLiteral("color")}));
    EXPECT_EQ(markers(), QStringLiteral("#####"));
    window.snap(QStringLiteral("recipe_structure_five_chips"));
}

TEST_F(RecipeStructureTest, ScreenshotsShowTheEmptyAndTheFilledSentenceWholeAtBothWidths) {
    open(std::nullopt);
    // The empty pass comes first because the chips added in the second pass stay in the same
    // editor.
    for (const bool withChips : {false, true}) {
        if (withChips) {
            for (const IngredientType type :
                 {IngredientType::image, IngredientType::text, IngredientType::sketch, IngredientType::number,
                  IngredientType::color}) {
                add(type);
            }
        }
        for (const int width : {800, 480}) {
            window.root->resize(width, 1000);
            // The new width has to be laid out before anything is measured or captured.
            settleEvents();
            const QString where =
                QStringLiteral("recipe_structure_%1_%2").arg(withChips ? "five_chips" : "empty").arg(width);
            window.snap(where);
            expectLabelsFit(screen, where);
            // QFontInfo reports the font really in use, so a missing face shows up even when both
            // widgets ask for the same family.
            EXPECT_EQ(
                QFontInfo(editor().font()).family(),
                QFontInfo(screen->findChild<QLabel*>(QStringLiteral("recipeInstruction"))->font()).family())
                << qPrintable(where) << ": the sentence falls back from the theme's face";
            const QRect inside = screen->rect();
            for (const char* name : {"recipeTextEditor", "recipeTryButton", "recipeTypeButton_image",
                                     "recipeTypeButton_color"}) {
                const auto* control = screen->findChild<QWidget*>(QLatin1String(name));
                ASSERT_NE(control, nullptr) << name;
                // Maps the control's corner into the screen's coordinates, as its own geometry is
                // relative to its direct parent.
                EXPECT_TRUE(inside.contains(QRect(control->mapTo(screen, QPoint()), control->size())))
                    << qPrintable(where) << ": " << name << " leaves the screen";
            }
            const QRectF document(QPointF(), editor().document()->size());
            EXPECT_LE(document.width(), editor().viewport()->width())
                << qPrintable(where) << ": the sentence is wider than its editor";
        }
    }
}

}  // namespace
