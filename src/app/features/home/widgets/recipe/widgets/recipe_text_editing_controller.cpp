/*
 * Keeps a text document that mixes plain text with ingredient chips, and converts between it and a
 * Recipe. A chip is one mark character whose format holds an object type and an ingredient id; the
 * ingredient itself sits in m_known under that id. The document's layout has RecipeChipPainter
 * measure and draw the chips, and the painter looks their ingredients up in the editor. Deleting a
 * chip leaves its entry in m_known, so undo can bring it back with its ingredient.
 */
#include "features/home/widgets/recipe/widgets/recipe_text_editing_controller.h"

#include "shared/widgets/recipe_styles.h"

#include "platform/time/clock.h"

#include <QAbstractTextDocumentLayout>
#include <QHashFunctions>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextObjectInterface>

#include <cmath>

namespace {

constexpr double kChipIconSize = 16;
constexpr double kChipPadding = 6;
constexpr double kChipGap = 3;
constexpr double kChipIconGap = 4;
constexpr int kChipLabelPixelSize = 14;

}  // namespace

// Draws a chip: a rounded box in the type's colour with a thin dark border, the type's icon and the label.
// A keystroke lays out and repaints the whole paragraph, so every chip is measured and drawn again; the
// sizes are kept per label and the drawn chips as pictures, so that costs a lookup and a blit per chip.
class RecipeChipPainter : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit RecipeChipPainter(const RecipeTextEditingController& editor) : m_editor(editor) {}

    // chipFont() comes before the lookup because it may empty m_sizes. The label suffices as key,
    // as font, icon size and paddings are the same for all chips. The width is 3 * 2 + 6 * 2 + 16
    // + 4 = 38 plus the label's advance, so a label 30 wide gives 68. An unknown id is measured
    // with an empty label, and drawObject leaves that space blank.
    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override {
        const std::optional<Ingredient> ingredient = m_editor.ingredientOf(idOf(format));
        const QString label = ingredient ? ingredient->label : QString();
        const QFont& font = chipFont();
        auto known = m_sizes.constFind(label);
        if (known == m_sizes.constEnd()) {
            const QFontMetricsF metrics(font);
            const double height = std::max(kChipIconSize, metrics.height()) + kChipPadding;
            known = m_sizes.insert(label, {kChipGap * 2 + kChipPadding * 2 + kChipIconSize + kChipIconGap +
                                               metrics.horizontalAdvance(label),
                                           height});
        }
        return *known;
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                    const QTextFormat& format) override {
        const std::optional<Ingredient> ingredient = m_editor.ingredientOf(idOf(format));
        if (!ingredient) {
            return;
        }
        const QTransform& toWorld = painter->worldTransform();
        // A cached picture fits only a painter that is at most shifted; under scaling or rotation
        // its pixels would be resampled, so the chip is painted directly.
        if (toWorld.type() > QTransform::TxTranslate) {
            paintChip(*painter, rect, *ingredient, chipFont());
            return;
        }
        // The picture holds the chip at its offset within its first device pixel, so drawing it on whole
        // pixels shows just what painting the chip there shows.
        const double scale = painter->device()->devicePixelRatio();
        // At scale 1.5 a chip at (10.5, 20) maps to (15.75, 30) on the device: whole is (15, 30),
        // within is (0.75, 0), and the key stores the latter as (48, 0).
        const QPointF onDevice = toWorld.map(rect.topLeft()) * scale;
        const QPointF whole(std::floor(onDevice.x()), std::floor(onDevice.y()));
        const QPointF within = onDevice - whole;
        const QFont& font = chipFont();
        // The id is not part of the key, so chips that look the same can share a picture. The
        // colour is, so a new colour for a type does not bring up a picture in the old one.
        const ChipKey key{.label = ingredient->label,
                          .type = ingredient->type,
                          .color = RecipeStyles::getColor(&m_editor, ingredient->type).rgba(),
                          .size = rect.size(),
                          .scale = scale,
                          .within = QPoint(qRound(within.x() * 64), qRound(within.y() * 64))};
        auto cached = m_pictures.constFind(key);
        if (cached == m_pictures.constEnd()) {
            if (m_pictures.size() >= kMaxPictures) {
                m_pictures.clear();
            }
            cached = m_pictures.insert(key, chipPicture(key, *ingredient, font));
        }
        painter->save();
        // The position in whole already includes the painter's shift, so the transform is reset to
        // keep it from being applied twice; restore() gives it back for whatever is drawn next.
        painter->setWorldTransform(QTransform());
        painter->drawImage(whole / scale, *cached);
        painter->restore();
    }

    static QString idOf(const QTextFormat& format) {
        return format.property(RecipeTextEditingController::kIngredientIdProperty).toString();
    }

private:
    /// The drawn chips are told apart by these; the font is the same for all of them.
    struct ChipKey {
        QString label;
        IngredientType type;
        QRgb color;
        QSizeF size;
        double scale;
        /// The chip's offset within its first device pixel, in 64ths.
        QPoint within;

        bool operator==(const ChipKey&) const = default;
    };
    friend size_t qHash(const ChipKey& key, size_t seed) {
        return qHashMulti(seed, key.label, int(key.type), key.color, key.size.width(), key.size.height(),
                          key.scale, key.within.x(), key.within.y());
    }
    static constexpr qsizetype kMaxPictures = 512;

    /// The labels' font, after the editor's; a new one drops the sizes and pictures kept for the old.
    const QFont& chipFont() {
        // m_editorFont is empty until the first call, which therefore counts as a change and sets
        // up the chip font.
        if (m_editorFont != m_editor.font()) {
            m_editorFont = m_editor.font();
            m_chipFont = m_editor.font();
            m_chipFont.setPixelSize(kChipLabelPixelSize);
            m_chipFont.setBold(true);
            m_sizes.clear();
            m_pictures.clear();
        }
        return m_chipFont;
    }

    // Takes the rounded offset from the key, not the exact one, so that equal keys stand for equal
    // pictures. With offset 0.75, width 68 and scale 1.5 the picture is ceil(0.75 + 102) = 103
    // pixels wide, which leaves room for the shifted right edge.
    QImage chipPicture(const ChipKey& key, const Ingredient& ingredient, const QFont& font) const {
        const QPointF within(key.within.x() / 64.0, key.within.y() / 64.0);
        QImage picture(int(std::ceil(within.x() + key.size.width() * key.scale)),
                       int(std::ceil(within.y() + key.size.height() * key.scale)),
                       QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(key.scale);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.translate(within / key.scale);
        paintChip(painter, QRectF(QPointF(), key.size), ingredient, font);
        return picture;
    }

    void paintChip(QPainter& painter, const QRectF& rect, const Ingredient& ingredient,
                   const QFont& font) const {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect.adjusted(kChipGap, 0, -kChipGap, 0);
        painter.setPen(QPen(QColor(0, 0, 0, 128), 1));
        painter.setBrush(RecipeStyles::getColor(&m_editor, ingredient.type));
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        const QRectF icon(box.left() + kChipPadding, box.center().y() - kChipIconSize / 2, kChipIconSize,
                          kChipIconSize);
        RecipeStyles::paintIcon(painter, icon, ingredient.type, Qt::black);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // For a rect 68 wide the box is 62, and 62 - 26 - 6 leaves the label exactly the 30 it was
        // measured at.
        painter.drawText(box.adjusted(kChipPadding + kChipIconSize + kChipIconGap, 0, -kChipPadding, 0),
                         Qt::AlignVCenter | Qt::AlignLeft, ingredient.label);
        painter.restore();
    }

    const RecipeTextEditingController& m_editor;
    std::optional<QFont> m_editorFont;
    QFont m_chipFont;
    QHash<QString, QSizeF> m_sizes;
    QHash<ChipKey, QImage> m_pictures;
};

// The handler and both connections belong to the current document, so another document would need
// them set up again. ingredientsChanged follows changes of plain text too, not just those of
// chips.
RecipeTextEditingController::RecipeTextEditingController(const Clock& clock, QWidget* parent)
    : QTextEdit(parent), m_clock(clock), m_chipPainter(std::make_unique<RecipeChipPainter>(*this)) {
    setObjectName(QStringLiteral("recipeTextEditor"));
    setAcceptRichText(false);
    spaceLines();
    document()->documentLayout()->registerHandler(kChipObjectType, m_chipPainter.get());
    connect(document(), &QTextDocument::contentsChanged, this,
            &RecipeTextEditingController::ingredientsChanged);
    // Each keystroke lays the whole paragraph out again; keeping the shaped text of the layout spares the
    // repaint that follows shaping it all a second time.
    connect(document(), &QTextDocument::contentsChange, this, [this](int from, int, int added) {
        const QTextBlock last = document()->findBlock(from + added);
        for (QTextBlock block = document()->findBlock(from); block.isValid(); block = block.next()) {
            block.layout()->setCacheEnabled(true);
            if (block == last) {
                break;
            }
        }
    });
}

RecipeTextEditingController::~RecipeTextEditingController() = default;

// A new cursor stands at the start, so this formats the first block only. It is called while the
// document is empty, and the blocks that later text adds take the spacing over.
void RecipeTextEditingController::spaceLines() {
    QTextBlockFormat spaced;
    spaced.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    QTextCursor(document()).mergeBlockFormat(spaced);
}

void RecipeTextEditingController::setRecipe(const Recipe& recipe) {
    clear();
    spaceLines();
    QTextCursor cursor(document());
    for (const RecipePart& part : recipe.parts) {
        if (const auto* text = std::get_if<TextPart>(&part)) {
            cursor.insertText(text->text, QTextCharFormat());
        } else {
            insertChip(cursor, std::get<IngredientPart>(part).ingredient);
        }
    }
    // Without this, undo would take the loaded parts out again.
    document()->clearUndoRedoStacks();
    setTextCursor(cursor);
}

void RecipeTextEditingController::addIngredient(IngredientType type) {
    // The id is the clock's time in whole milliseconds, with a suffix when that is taken: at
    // 5,000,000 µs the ids run 5000, 5000_2, 5000_3. Deleted chips still have their ids in
    // m_known, so those are not handed out again.
    QString id = QString::number(m_clock.now().microsecondsSinceEpoch() / 1000);
    for (int suffix = 2; m_known.contains(id); ++suffix) {
        id = QString::number(m_clock.now().microsecondsSinceEpoch() / 1000) + u'_' + QString::number(suffix);
    }
    QTextCursor cursor = textCursor();
    // The edit block makes removing the selection and inserting the chip a single undo step.
    cursor.beginEditBlock();
    // The chips of a replaced selection go with it, and with them their ingredients.
    cursor.removeSelectedText();
    insertChip(cursor,
               Ingredient{.id = id, .label = toString(type), .type = type, .value = {}, .placeholder = {}});
    cursor.endEditBlock();
    setTextCursor(cursor);
    setFocus();
}

// The ingredient is stored before its character goes in, because the insertion can set off a
// layout that looks the id up at once.
void RecipeTextEditingController::insertChip(QTextCursor& cursor, const Ingredient& ingredient) {
    m_known.insert(ingredient.id, ingredient);
    QTextCharFormat chip;
    chip.setObjectType(kChipObjectType);
    chip.setProperty(kIngredientIdProperty, ingredient.id);
    cursor.insertText(QString(QChar(Recipe::kIngredientMark)), chip);
    // Without this reset, text inserted next through the cursor would take on the chip's format
    // and id.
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
            // Neighbouring characters of equal format share a fragment, so two chips with the same
            // id may arrive together; going by character reports each. A mark without the chip
            // format is reported with an empty id.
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

// An id that stands twice in the document is listed twice; a deleted chip is left out although
// m_known still has it.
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

// Text gathers in pending across fragments and paragraphs until a known chip or the end flushes
// it. The paragraph "Mix", then one of "a ", a chip and " now", give the text "Mix\na ", the
// ingredient and the text " now". Adjacent chips get no empty text between them, and an unknown id
// is skipped without splitting the text around it.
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

// Pasted content comes in as plain text without mark characters, so it cannot add a mark that has
// no ingredient. The default format keeps it from taking on that of a chip beside the caret.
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
