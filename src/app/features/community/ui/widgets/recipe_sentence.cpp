/*
 * Shows a recipe's prompt as running text with ingredient slots set between the words. The
 * constructor cuts the prompt into word and slot tokens, layoutTokens gives each token its
 * rectangle, and resizeEvent moves the slot widgets there while paintEvent draws the words. Height
 * queries run the same layout on a copy of the tokens, so they do not disturb what is on screen.
 */
#include "features/community/ui/widgets/recipe_sentence.h"

#include "data/models/recipe.h"
#include "features/community/ui/widgets/ingredient_overlay_wrapper.h"
#include "shared/services/network_image_loader.h"
#include "shared/widgets/recipe_ingredient_widget.h"
#include "start/theme/zuno_context_extension.h"

#include <QBuffer>
#include <QPainter>
#include <QRegularExpression>

#include <cmath>

namespace {

constexpr int kSlotThumbWidth = 80;
constexpr int kSlotThumbHeight = 70;

// These slots sit near the foot of the line beside the words; the other types are centred in it.
bool isWordSlotType(IngredientType type) {
    return type == IngredientType::text || type == IngredientType::number;
}

// The slot's view: a published picture slot holds an address, which the slot view cannot load, so it
// shows the empty box until the picture arrived and then the picture's bytes.
IngredientOverlayWrapper* sentenceSlotFor(const Ingredient& ingredient, QWidget* parent) {
    // A picture whose value is a string is taken as an address; other values go to the view as
    // they are.
    const bool remotePicture =
        (ingredient.type == IngredientType::image || ingredient.type == IngredientType::sketch) &&
        ingredient.value.typeId() == QMetaType::QString;
    Ingredient shown = ingredient;
    if (remotePicture) {
        shown.value = QVariant();
    }
    auto* view = new RecipeIngredientWidget(shown, {}, true, RecipeSentence::kEmptySlotHeight);
    // The wrapper keeps the full ingredient with its address, while the view gets the copy without
    // it.
    auto* wrapper = new IngredientOverlayWrapper(ingredient, view, parent);
    if (remotePicture) {
        const QUrl address(ingredient.value.toString());
        const QSize bound = QSize(kSlotThumbWidth, kSlotThumbHeight) * wrapper->devicePixelRatioF();
        // The callback holds plain pointers to the wrapper and its view, so the wrapper is passed
        // as the object the load belongs to.
        NetworkImageLoader::shared().loadScaled(
            address, bound, wrapper, [wrapper, view, shown](QImage image) {
                // After a failed load the empty box simply stays.
                if (image.isNull()) {
                    return;
                }
                QByteArray bytes;
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, "PNG");
                Ingredient filled = shown;
                filled.value = bytes;
                auto* picture =
                    new RecipeIngredientWidget(filled, {}, true, RecipeSentence::kEmptySlotHeight, wrapper);
                // Mouse events pass through the new picture to the wrapper, as it is laid over the
                // old view.
                picture->setAttribute(Qt::WA_TransparentForMouseEvents);
                picture->setGeometry(view->geometry());
                picture->show();
                view->hide();
            });
    }
    return wrapper;
}

}  // namespace

RecipeSentence::RecipeSentence(const QString& userPrompt, const QList<Ingredient>& ingredients,
                               QWidget* parent)
    : ZunoWidget(parent) {
    setObjectName(QStringLiteral("recipeSentence"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A token is a word with the space after it, or a run of space at the start of a piece, so no
    // text is lost between tokens.
    static const QRegularExpression words(QStringLiteral("\\S+\\s*|\\s+"));
    const QStringList pieces = userPrompt.split(Recipe::kIngredientMark);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        auto matches = words.globalMatch(pieces.at(i));
        while (matches.hasNext()) {
            m_tokens.append({.word = matches.next().captured()});
        }
        // Splitting at n marks gives n + 1 pieces, so a slot follows each piece but the last. One
        // mark between "Add " and " to" gives "Add ", the slot, " " and "to". A mark without an
        // ingredient is dropped, and an ingredient without a mark gets no slot.
        if (i < pieces.size() - 1 && i < ingredients.size()) {
            IngredientOverlayWrapper* slot = sentenceSlotFor(ingredients.at(i), this);
            m_slots.append(slot);
            m_tokens.append({.slot = slot, .bottomAligned = isWordSlotType(ingredients.at(i).type)});
        }
    }
    applyTheme();
}

QString RecipeSentence::readingOrder() const {
    QString text;
    for (const Token& token : m_tokens) {
        text += token.slot ? u'[' + token.slot->ingredient().label + u']' : token.word;
    }
    return text;
}

QFont RecipeSentence::textFont() const {
    QFont font(QStringLiteral("Lexend"));
    font.setPixelSize(kFontSize);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Places the tokens in lines of one fixed height and returns the total height. It writes only to
// the list it is given, which lets heightForWidth try out a width.
int RecipeSentence::layoutTokens(int width, QList<Token>* tokens) const {
    const QFontMetrics metrics(textFont());
    const int lineHeight = static_cast<int>(std::lround(kFontSize * kLineHeight));
    const QMargins margins = contentsMargins();
    width -= margins.left() + margins.right();
    int x = 0;
    int y = 0;
    for (Token& token : *tokens) {
        int before = 0;
        int after = 0;
        int tokenWidth = 0;
        if (token.slot) {
            before = token.bottomAligned ? 5 : 2;
            after = token.bottomAligned ? 8 : 2;
            tokenWidth = token.slot->sizeHint().width();
        } else {
            tokenWidth = metrics.horizontalAdvance(token.word);
        }
        const int advance = before + tokenWidth + after;
        // The space after a word may hang over the edge. At x = 60 in a width of 100, a word of 38
        // stays on the line even if its trailing space makes it 42.
        const int visible = token.slot ? advance : metrics.horizontalAdvance(token.word.trimmed());
        // A token at the start of a line stays there even when it is too wide, since a new line
        // would not help.
        if (x > 0 && x + visible > width) {
            x = 0;
            y += lineHeight;
        }
        if (token.slot) {
            const QSize hint = token.slot->sizeHint();
            // In a 60 pixel line, a slot 30 high starts 28 below the line's top if bottom aligned,
            // and 15 below it if centred.
            const int top = token.bottomAligned ? y + lineHeight - hint.height() - 2
                                                : y + (lineHeight - hint.height()) / 2;
            // The lower limit keeps a slot taller than the line from reaching up into the line
            // above.
            token.placed = QRect(x + before, std::max(y + (token.bottomAligned ? 6 : 0), top), hint.width(),
                                 hint.height());
        } else {
            // Cut to what is left of the line, and never negative.
            token.placed = QRect(x, y, std::min(tokenWidth, std::max(0, width - x)), lineHeight);
        }
        x += advance;
    }
    for (Token& token : *tokens) {
        // Lines were broken within the inner width, so the margins are added once at the end.
        token.placed.translate(margins.left(), margins.top());
    }
    // y is the top of the last line: three lines of 60 leave it at 120 and give 180 plus the
    // margins.
    return tokens->isEmpty() ? 0 : y + lineHeight + margins.top() + margins.bottom();
}

int RecipeSentence::heightForWidth(int width) const {
    // The copy shares the slot widgets, but only its rectangles are written.
    QList<Token> probe = m_tokens;
    return layoutTokens(width, &probe);
}

QSize RecipeSentence::sizeHint() const {
    return {400, heightForWidth(400)};
}

QSize RecipeSentence::minimumSizeHint() const {
    return {kEmptySlotWidth, 0};
}

void RecipeSentence::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    // The rectangles must be fresh before the slots are moved to them; the words pick them up at
    // the next paint.
    layoutTokens(width(), &m_tokens);
    for (const Token& token : std::as_const(m_tokens)) {
        if (token.slot) {
            token.slot->setGeometry(token.placed);
        }
    }
}

void RecipeSentence::applyTheme() {
    // Only the colour follows the theme. The font is fixed in textFont, so the layout stays valid.
    m_textColor = ZunoContextExtension::colorScheme(this).onSurface;
    update();
}

void RecipeSentence::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(textFont());
    painter.setPen(m_textColor);
    for (const Token& token : std::as_const(m_tokens)) {
        // Slots are child widgets and paint themselves.
        if (!token.slot) {
            painter.drawText(token.placed, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, token.word);
        }
    }
}
