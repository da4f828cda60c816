#include "features/home/widgets/recipe/widgets/recipe_text_editing_controller.h"

#include "shared/widgets/recipe_styles.h"

#include "platform/time/clock.h"

#include <QAbstractTextDocumentLayout>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextObjectInterface>

namespace {

constexpr double kChipIconSize = 16;
constexpr double kChipPadding = 6;
constexpr double kChipGap = 3;
constexpr double kChipIconGap = 4;
constexpr int kChipLabelPixelSize = 14;

QFont chipFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(kChipLabelPixelSize);
    font.setBold(true);
    return font;
}

}  // namespace

// Draws a chip: a rounded box in the type's colour with a thin dark border, the type's icon and the label.
class RecipeChipPainter : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit RecipeChipPainter(const RecipeTextEditingController& editor) : m_editor(editor) {}

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override {
        const QFontMetricsF metrics(chipFont(m_editor.font()));
        const std::optional<Ingredient> ingredient = m_editor.ingredientOf(idOf(format));
        const double height = std::max(kChipIconSize, metrics.height()) + kChipPadding;
        const double labelWidth = ingredient ? metrics.horizontalAdvance(ingredient->label) : 0;
        return {kChipGap * 2 + kChipPadding * 2 + kChipIconSize + kChipIconGap + labelWidth, height};
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                    const QTextFormat& format) override {
        const std::optional<Ingredient> ingredient = m_editor.ingredientOf(idOf(format));
        if (!ingredient) {
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect.adjusted(kChipGap, 0, -kChipGap, 0);
        painter->setPen(QPen(QColor(0, 0, 0, 128), 1));
        painter->setBrush(RecipeStyles::getColor(&m_editor, ingredient->type));
        painter->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        const QRectF icon(box.left() + kChipPadding, box.center().y() - kChipIconSize / 2, kChipIconSize,
                          kChipIconSize);
        RecipeStyles::paintIcon(*painter, icon, ingredient->type, Qt::black);
        painter->setFont(chipFont(m_editor.font()));
        painter->setPen(Qt::black);
        painter->drawText(box.adjusted(kChipPadding + kChipIconSize + kChipIconGap, 0, -kChipPadding, 0),
                          Qt::AlignVCenter | Qt::AlignLeft, ingredient->label);
        painter->restore();
    }

    static QString idOf(const QTextFormat& format) {
        return format.property(RecipeTextEditingController::kIngredientIdProperty).toString();
    }

private:
    const RecipeTextEditingController& m_editor;
};

RecipeTextEditingController::RecipeTextEditingController(const Clock& clock, QWidget* parent)
    : QTextEdit(parent), m_clock(clock), m_chipPainter(std::make_unique<RecipeChipPainter>(*this)) {
    setObjectName(QStringLiteral("recipeTextEditor"));
    setAcceptRichText(false);
    document()->documentLayout()->registerHandler(kChipObjectType, m_chipPainter.get());
    connect(document(), &QTextDocument::contentsChanged, this,
            &RecipeTextEditingController::ingredientsChanged);
}

RecipeTextEditingController::~RecipeTextEditingController() = default;

void RecipeTextEditingController::setRecipe(const Recipe& recipe) {
    clear();
    QTextCursor cursor(document());
    for (const RecipePart& part : recipe.parts) {
        if (const auto* text = std::get_if<TextPart>(&part)) {
            cursor.insertText(text->text, QTextCharFormat());
        } else {
            insertChip(cursor, std::get<IngredientPart>(part).ingredient);
        }
    }
    document()->clearUndoRedoStacks();
    setTextCursor(cursor);
}

void RecipeTextEditingController::addIngredient(IngredientType type) {
    QString id = QString::number(m_clock.now().microsecondsSinceEpoch() / 1000);
    for (int suffix = 2; m_known.contains(id); ++suffix) {
        id = QString::number(m_clock.now().microsecondsSinceEpoch() / 1000) + u'_' + QString::number(suffix);
    }
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    // The chips of a replaced selection go with it, and with them their ingredients.
    cursor.removeSelectedText();
    insertChip(cursor,
               Ingredient{.id = id, .label = toString(type), .type = type, .value = {}, .placeholder = {}});
    cursor.endEditBlock();
    setTextCursor(cursor);
    setFocus();
}

void RecipeTextEditingController::insertChip(QTextCursor& cursor, const Ingredient& ingredient) {
    m_known.insert(ingredient.id, ingredient);
    QTextCharFormat chip;
    chip.setObjectType(kChipObjectType);
    chip.setProperty(kIngredientIdProperty, ingredient.id);
    cursor.insertText(QString(QChar(Recipe::kIngredientMark)), chip);
    cursor.setCharFormat(QTextCharFormat());
}

namespace {

// Calls `onText` with each run of text and `onChip` with each chip's id, in document order.
template <typename OnText, typename OnChip>
void walkDocument(const QTextDocument& document, OnText onText, OnChip onChip) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin()) {
            onText(QStringLiteral("\n"));
        }
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            const QString text = piece.text();
            const bool isChip =
                piece.charFormat().objectType() == RecipeTextEditingController::kChipObjectType;
            QString run;
            for (const QChar character : text) {
                if (character == QChar(Recipe::kIngredientMark)) {
                    if (!run.isEmpty()) {
                        onText(run);
                        run.clear();
                    }
                    onChip(isChip ? piece.charFormat()
                                        .property(RecipeTextEditingController::kIngredientIdProperty)
                                        .toString()
                                  : QString());
                } else {
                    run += character;
                }
            }
            if (!run.isEmpty()) {
                onText(run);
            }
        }
    }
}

}  // namespace

QList<Ingredient> RecipeTextEditingController::ingredients() const {
    QList<Ingredient> found;
    walkDocument(
        *document(), [](const QString&) {},
        [&](const QString& id) {
            if (const std::optional<Ingredient> known = ingredientOf(id)) {
                found.append(*known);
            }
        });
    return found;
}

std::optional<Recipe> RecipeTextEditingController::toRecipe(const QString& id) const {
    Recipe recipe{.id = id, .parts = {}};
    QString pending;
    const auto flushText = [&] {
        if (!pending.isEmpty()) {
            recipe.parts.append(TextPart{.text = pending});
            pending.clear();
        }
    };
    walkDocument(
        *document(), [&](const QString& text) { pending += text; },
        [&](const QString& chipId) {
            if (const std::optional<Ingredient> known = ingredientOf(chipId)) {
                flushText();
                recipe.parts.append(IngredientPart{.ingredient = *known});
            }
        });
    flushText();
    if (recipe.parts.isEmpty()) {
        return std::nullopt;
    }
    return recipe;
}

void RecipeTextEditingController::insertFromMimeData(const QMimeData* source) {
    if (source && source->hasText()) {
        QString text = source->text();
        text.remove(QChar(Recipe::kIngredientMark));
        textCursor().insertText(text, QTextCharFormat());
    }
}

std::optional<Ingredient> RecipeTextEditingController::ingredientOf(const QString& id) const {
    const auto known = m_known.constFind(id);
    return known == m_known.constEnd() ? std::nullopt : std::make_optional(*known);
}

#include "recipe_text_editing_controller.moc"
