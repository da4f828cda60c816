// The recipe screens on the offscreen platform, in an 800 × 1000 window. The sentence editor holds 2,000
// characters with 50 ingredient chips; one keystroke is its key event, the repaint it causes and reading
// the ingredient list back from the document, which must stay in step with the chips: the goal is at most
// 2 ms. The sketch pad holds 20,000 points in strokes of 200; one repaint of its canvas has a goal of at
// most 8 ms.

#include "features/home/widgets/recipe/widgets/recipe_text_editing_controller.h"
#include "features/home/widgets/recipe/widgets/sketch_screen.h"

#include "l10n/localization_scope.h"
#include "platform/time/clock.h"
#include "start/theme/theme_scope.h"
#include "start/theme/zuno_theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kChips = 50;
constexpr int kSentenceCharacters = 2000;
constexpr int kSketchPoints = 20000;
constexpr int kStrokePoints = 200;

// The app's dark window around `content`.
struct BenchWindow {
    explicit BenchWindow(QWidget* content) {
        new ThemeScope(&window, ZunoTheme::darkThemeData());
        new LocalizationScope(&window);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(content);
        window.resize(800, 1000);
        window.show();
        QApplication::processEvents();
    }
    QWidget window;
};

// 50 slots of every type between words, 2,000 characters in all.
Recipe longRecipe() {
    Recipe recipe{.id = QStringLiteral("bench"), .parts = {}};
    const int wordsPerGap = (kSentenceCharacters - kChips) / (kChips + 1);
    const QString words = QStringLiteral("a sunny day ").repeated(wordsPerGap / 12 + 1).left(wordsPerGap);
    for (int index = 0; index < kChips; ++index) {
        recipe.parts.append(TextPart{.text = words});
        recipe.parts.append(
            IngredientPart{.ingredient = Ingredient{.id = QStringLiteral("slot%1").arg(index),
                                                    .label = QStringLiteral("thing %1").arg(index),
                                                    .type = IngredientType(index % 5),
                                                    .value = {},
                                                    .placeholder = {}}});
    }
    recipe.parts.append(TextPart{.text = words});
    return recipe;
}

void sendKey(QWidget* target, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void BM_SentenceEditorKeystroke(benchmark::State& state) {
    auto* editor = new RecipeTextEditingController(Clock::system());
    BenchWindow shown(editor);
    editor->setRecipe(longRecipe());
    editor->setFocus();
    QTextCursor middle = editor->textCursor();
    middle.setPosition(int(editor->toPlainText().size() / 2));
    editor->setTextCursor(middle);
    QApplication::processEvents();
    bool typed = false;
    for (auto _ : state) {
        // A letter, then a backspace that takes it away again, so the text keeps its length.
        if (typed) {
            sendKey(editor, Qt::Key_Backspace, QString());
        } else {
            sendKey(editor, Qt::Key_X, QStringLiteral("x"));
        }
        typed = !typed;
        const QList<Ingredient> ingredients = editor->ingredients();
        QApplication::processEvents();
        if (ingredients.size() != kChips) {
            state.SkipWithError("the ingredient list lost step with the chips");
            break;
        }
        benchmark::DoNotOptimize(ingredients);
    }
    state.counters["characters"] = double(editor->toPlainText().size());
}
BENCHMARK(BM_SentenceEditorKeystroke)->Unit(benchmark::kMicrosecond);

// Draws kSketchPoints through the pointer of `canvas`, as a user draws them.
void drawSketch(QWidget* canvas) {
    // Wandering strokes over the whole canvas, drawn through the pointer as a user draws them.
    QRandomGenerator random(11);
    QPointF at(canvas->width() / 2.0, canvas->height() / 2.0);
    for (int index = 0; index < kSketchPoints; ++index) {
        const double angle = random.generateDouble() * 6.283;
        at = QPointF(std::clamp(at.x() + 6 * std::cos(angle), 1.0, canvas->width() - 2.0),
                     std::clamp(at.y() + 6 * std::sin(angle), 1.0, canvas->height() - 2.0));
        const bool first = index % kStrokePoints == 0;
        const bool last = index % kStrokePoints == kStrokePoints - 1;
        QMouseEvent move(first ? QEvent::MouseButtonPress : QEvent::MouseMove, at, canvas->mapToGlobal(at),
                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        if (last) {
            QMouseEvent release(QEvent::MouseButtonRelease, at, canvas->mapToGlobal(at), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(canvas, &release);
        }
    }
    QApplication::processEvents();
}

void BM_SketchPadRepaint(benchmark::State& state) {
    auto* pad = new SketchScreen([](std::optional<QByteArray>) {}, [] {});
    BenchWindow shown(pad);
    QWidget* canvas = pad->findChild<QWidget*>(QStringLiteral("sketchCanvas"));
    drawSketch(canvas);
    for (auto _ : state) {
        canvas->repaint();
    }
    state.counters["points"] = double(pad->points().size());
}
BENCHMARK(BM_SketchPadRepaint)->Unit(benchmark::kMillisecond);

// A tap on another swatch: every stroke is drawn again in the new colour.
void BM_SketchPadRecolour(benchmark::State& state) {
    auto* pad = new SketchScreen([](std::optional<QByteArray>) {}, [] {});
    BenchWindow shown(pad);
    QWidget* canvas = pad->findChild<QWidget*>(QStringLiteral("sketchCanvas"));
    drawSketch(canvas);
    int swatch = 0;
    for (auto _ : state) {
        swatch = (swatch + 1) % 5;
        QWidget* tapped = pad->findChild<QWidget*>(QStringLiteral("sketchSwatch_%1").arg(swatch));
        const QPointF centre = QRectF(tapped->rect()).center();
        QMouseEvent release(QEvent::MouseButtonRelease, centre, tapped->mapToGlobal(centre), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tapped, &release);
        canvas->repaint();
    }
}
BENCHMARK(BM_SketchPadRecolour)->Unit(benchmark::kMillisecond);

}  // namespace
