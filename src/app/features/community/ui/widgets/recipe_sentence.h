#pragma once

#include "data/models/ingredient.h"
#include "shared/widgets/zuno_widget.h"

#include <QFont>
#include <QList>
#include <QString>

class IngredientOverlayWrapper;

/// A recipe post's prompt as one left-aligned paragraph: the text pieces between the slots (U+FFFC) as
/// running text and each filled slot drawn inline, wrapping like text. Slots beyond the ingredients are
/// dropped; ingredients beyond the slots are not shown.
class RecipeSentence : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kFontSize = 24;
    static constexpr double kLineHeight = 1.8;
    static constexpr int kEmptySlotWidth = 40;
    static constexpr int kEmptySlotHeight = 35;

    RecipeSentence(const QString& userPrompt, const QList<Ingredient>& ingredients,
                   QWidget* parent = nullptr);

    /// The running text and the slots in reading order, a slot as "[label]"; what tests read.
    QString readingOrder() const;
    QList<IngredientOverlayWrapper*> slots() const { return m_slots; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    /// A word with its trailing blanks, or a slot.
    struct Token {
        QString word{};
        IngredientOverlayWrapper* slot = nullptr;
        bool bottomAligned = false;
        /// Where layout put it, in this widget.
        QRect placed{};
    };

    /// Places every token at `width`; returns the height used.
    int layoutTokens(int width, QList<Token>* tokens) const;
    QFont textFont() const;

    QList<Token> m_tokens;
    QList<IngredientOverlayWrapper*> m_slots;
    QColor m_textColor;
};
