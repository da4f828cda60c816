/*
 * Builds the page on which a recipe sentence is written and turns that sentence into a Recipe. The
 * editor alone holds the sentence; the page keeps no copy of it. A type button asks the editor to
 * insert a chip, and the completing button asks it for a Recipe, which goes to the callback given
 * at construction. Both reach the editor through the page at the moment of the press, so it must
 * exist by then.
 */
#include "features/home/widgets/recipe/widgets/recipe_structure_screen.h"

#include "features/home/widgets/recipe/widgets/recipe_text_editing_controller.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/recipe_styles.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_mobile_app_bar.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr QSize kTypeButtonSize{60, 50};
constexpr double kTypeIconSize = 28;
constexpr int kEditorPixelSize = 24;

// A 60 × 50 box tinted with the type's colour, showing the type's icon; a press inserts a slot.
class TypeButton : public QWidget {
public:
    // The same callback serves a mouse release and the action handed to the accessibility
    // description, so both insert a slot in the same way.
    TypeButton(IngredientType type, std::function<void()> onPressed, QWidget* parent)
        : QWidget(parent), m_type(type), m_onPressed(std::move(onPressed)) {
        setObjectName(QStringLiteral("recipeTypeButton_") + toString(type));
        setAccessibleName(QStringLiteral("Insert ") + toString(type));
        setFixedSize(kTypeButtonSize);
        setCursor(Qt::PointingHandCursor);
        AccessibleControl::describe(this, QAccessible::Button, [this] { m_onPressed(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = RecipeStyles::getColor(this, m_type);
        // The icon's colour is copied before the alpha drops to 0.1; taken afterwards, the icon
        // would be as faint as the box behind it.
        const QColor icon = tint;
        tint.setAlphaF(0.1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(rect(), 12, 12);
        // Centres the icon: in the 60 × 50 box its left edge is 30 - 14 = 16 and its top 25 - 14 =
        // 11.
        const QRectF box(QPointF(width() / 2.0 - kTypeIconSize / 2, height() / 2.0 - kTypeIconSize / 2),
                         QSizeF(kTypeIconSize, kTypeIconSize));
        RecipeStyles::paintIcon(painter, box, m_type, icon);
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_onPressed(); }

private:
    IngredientType m_type;
    std::function<void()> m_onPressed;
};

}  // namespace

RecipeStructureScreen::RecipeStructureScreen(std::function<void()> onBack,
                                             std::function<void(Recipe)> onComplete,
                                             std::optional<Recipe> recipe, const Clock& clock,
                                             QWidget* parent)
    : QWidget(parent), m_onComplete(std::move(onComplete)) {
    setObjectName(QStringLiteral("recipeStructureScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("MAKE A RECIPE"), this);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("recipeStepTitle"));
    column->addWidget(new ZunoMobileAppBar(title, std::move(onBack), {}, ZunoGlyph::back, this));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 8, 20, 20);
    auto* instruction = new QLabel(
        QStringLiteral(
            "Write a complete sentence using the ingredients below and at least one photo or sketch"),
        this);
    instruction->setTextFormat(Qt::PlainText);
    instruction->setObjectName(QStringLiteral("recipeInstruction"));
    instruction->setWordWrap(true);
    body->addWidget(instruction);

    m_editor = new RecipeTextEditingController(clock, this);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setPlaceholderText(QStringLiteral("Write your recipe here..."));
    m_editor->setAccessibleName(m_editor->placeholderText());
    // Only the size, the weight and the colours are the editor's own; the family comes from the theme, as
    // for the texts around it (a style sheet would fix the font the editor had before it joined the page).
    QFont font;
    font.setPixelSize(kEditorPixelSize);
    font.setBold(true);
    m_editor->setFont(font);
    QPalette colors;
    // The transparent base lets the page behind the editor show through.
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, Qt::white);
    m_editor->setPalette(colors);
    // A recipe passed in is loaded for further editing; without one the editor stays empty and
    // shows its placeholder.
    if (recipe) {
        m_editor->setRecipe(*recipe);
    }
    body->addWidget(m_editor, 1);

    auto* caption = new QLabel(QStringLiteral("Tap to insert ingredients"), this);
    caption->setTextFormat(Qt::PlainText);
    caption->setObjectName(QStringLiteral("recipeInsertCaption"));
    body->addWidget(caption);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    for (const IngredientType type : {IngredientType::image, IngredientType::text, IngredientType::sketch,
                                      IngredientType::number, IngredientType::color}) {
        row->addWidget(typeButton(type));
    }
    // The stretch takes up the spare width, so the buttons stay together at the left.
    row->addStretch(1);
    body->addLayout(row);

    ZunoButton::Options complete;
    complete.text = QStringLiteral("Try your recipe");
    complete.onPressed = [this] { handleComplete(); };
    auto* completeButton = new ZunoButton(complete, this);
    completeButton->setObjectName(QStringLiteral("recipeTryButton"));
    body->addWidget(completeButton);
    column->addLayout(body, 1);
    m_editor->setFocus();
}

QWidget* RecipeStructureScreen::typeButton(IngredientType type) {
    // The type is captured by value because the lambda outlives this call; m_editor is read at the
    // press, not here.
    return new TypeButton(
        type, [this, type] { m_editor->addIngredient(type); }, this);
}

// The recipe gets a new id from the current local time, even when the page was opened with a
// recipe that had its own. toRecipe gives none for a document without text or known chips, but a
// single space already counts as text. With an empty m_onComplete the recipe is dropped.
void RecipeStructureScreen::handleComplete() {
    const std::optional<Recipe> recipe =
        m_editor->toRecipe(QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    if (recipe && m_onComplete) {
        m_onComplete(*recipe);
    }
}
