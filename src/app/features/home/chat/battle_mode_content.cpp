/*
 * Lays out a two-answer comparison from one message. Everything is built in the constructor and no
 * copy of the message is kept, so a changed message needs a new widget. The path splits early: a
 * loading message ends after the header and a waiting line, a side-by-side one after the two
 * cards, and a revealed battle after its result line. What is left is a battle still to be voted
 * on, which gets the question and buttons if both answers are usable. A press goes straight to the
 * vote handler and changes nothing here.
 */
#include "features/home/chat/battle_mode_content.h"

#include "data/models/unified_chat_message_model.h"
#include "features/home/chat/battle_response_card.h"
#include "features/home/chat/chat_bubble_style.h"
#include "features/home/chat/chat_fit_label.h"
#include "features/home/chat/chat_wrap_row.h"
#include "l10n/app_localizations.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kBattleCardGap = 12;
constexpr int kVoteButtonHeight = 30;
constexpr int kIconVoteWidth = 70;
constexpr int kVoteGap = 6;
constexpr char kFailedSidesKey[] = "battle_failed_sides";

// Looks for the side's letter in an array in the message metadata. Missing metadata, a missing key
// or a value that is not an array all count as not failed. With ["B"] stored, side "B" has failed
// and side "A" has not.
bool sideFailed(const UnifiedChatMessageModel& message, const QString& side) {
    return message.metadata &&
           message.metadata->value(QLatin1String(kFailedSidesKey)).toArray().contains(side);
}

// The bold title of the comparison with its emoji in front, as one row.
QWidget* battleHeader(QWidget* parent, const QString& emoji, const QString& title, Qt::Alignment alignment) {
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The stretch in front balances the one at the end and centres the row; without it the row
    // stays at the left.
    if (alignment & Qt::AlignHCenter) {
        row->addStretch();
    }
    QFont font = ZunoContextExtension::font(parent, ZunoContextExtension::textTheme(parent).titleMedium);
    font.setWeight(QFont::Bold);
    auto* icon = new QLabel(emoji, header);
    icon->setTextFormat(Qt::PlainText);
    icon->setObjectName(QStringLiteral("battleIcon"));
    QFont emojiFont(QStringLiteral("Noto Color Emoji"));
    // pixelSize is -1 for a font whose size was set in points, and setPixelSize needs a positive
    // value, so 16 stands in.
    emojiFont.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() : 16);
    icon->setFont(emojiFont);
    row->addWidget(icon);
    auto* label = new QLabel(title, header);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("battleTitle"));
    label->setFont(font);
    row->addWidget(label);
    row->addStretch();
    return header;
}

}  // namespace

QString BattleModeContent::resultText(const UnifiedChatMessageModel& message) {
    // A missing vote becomes an empty string, matches none of the names below and falls through to
    // the last line.
    const QString vote = message.battleVoteResult.value_or(QString());
    if (vote == u"variantA") {
        return QStringLiteral("You chose Response A (") + message.battleModelAName.value_or(QString()) +
               QStringLiteral(")");
    }
    if (vote == u"variantB") {
        return QStringLiteral("You chose Response B (") + message.battleModelBName.value_or(QString()) +
               QStringLiteral(")");
    }
    if (vote == u"bothGreat") {
        return QStringLiteral("You thought both responses were great!");
    }
    if (vote == u"noneGreat") {
        return QStringLiteral("You thought neither response was great");
    }
    return QStringLiteral("No vote recorded");
}

BattleModeContent::BattleModeContent(const UnifiedChatMessageModel& message, VoteHandler onVote,
                                     QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("battleModeContent"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kBattleCardGap);

    // Returns before any answer or vote field is read, so those may still be empty while the
    // message loads.
    if (message.isLoading) {
        column->setSpacing(4);
        column->addWidget(
            battleHeader(this, QStringLiteral("\U0001F94B"), QStringLiteral("Battle Mode"), Qt::AlignLeft));
        auto* waiting = new QLabel(QStringLiteral("Models are responding..."), this);
        waiting->setTextFormat(Qt::PlainText);
        waiting->setObjectName(QStringLiteral("battleWaiting"));
        column->addWidget(waiting);
        return;
    }

    const bool sideBySide = message.isSideBySideMode;
    const bool revealed = message.isBattleRevealed;
    // Decides whether model names may be shown: from the start when side by side, in a battle only
    // once it is revealed.
    const bool open = sideBySide || revealed;
    const QString title = sideBySide ? QStringLiteral("Side By Side Comparison")
                          : revealed ? QStringLiteral("Battle Results")
                                     : QStringLiteral("Battle Vote");
    column->addWidget(battleHeader(this,
                                   sideBySide ? QStringLiteral("\u2696\uFE0F") : QStringLiteral("\u26A1"),
                                   title, Qt::AlignHCenter));
    if (!sideBySide && !revealed) {
        auto* hint = new QLabel(QStringLiteral("Choose the better response"), this);
        hint->setTextFormat(Qt::PlainText);
        hint->setObjectName(QStringLiteral("battleHint"));
        hint->setAlignment(Qt::AlignHCenter);
        column->addWidget(hint);
    }

    const auto card = [&](const QString& label, const std::optional<QString>& answer,
                          const std::optional<QString>& name, const std::optional<QString>& modelId) {
        BattleResponseCard::Content content;
        content.label = label;
        content.answer = answer.value_or(QString());
        // The name is dropped here and not just hidden, so the card of an undecided battle never
        // receives it.
        content.modelName = open ? name : std::nullopt;
        // The has_value check matters because two empty optionals compare equal: without it, a
        // revealed battle with no winner id would mark a card whose model id is missing too.
        content.isWinner =
            revealed && message.battleWinnerId.has_value() && message.battleWinnerId == modelId;
        content.isOpen = open;
        content.failed = sideFailed(message, label);
        column->addWidget(new BattleResponseCard(content, this));
    };
    // The letter is more than a caption: sideFailed looks it up in the metadata, and the card
    // builds its object name from it, so both uses depend on exactly "A" and "B".
    card(QStringLiteral("A"), message.battleResponseA, message.battleModelAName, message.battleModelAId);
    card(QStringLiteral("B"), message.battleResponseB, message.battleModelBName, message.battleModelBId);

    if (sideBySide) {
        return;
    }
    if (revealed) {
        const QString vote = message.battleVoteResult.value_or(QString());
        // Uses the same vote names as resultText, so a new kind of vote has to be added in both
        // places. An unknown or missing vote keeps the normal text colour.
        const QColor color = vote == u"variantA" || vote == u"variantB" ? ChatBubbleStyle::winnerGreen(this)
                             : vote == u"bothGreat" ? ChatBubbleStyle::bothGreatColor(this)
                             : vote == u"noneGreat" ? ChatBubbleStyle::errorRed(this)
                                                    : ChatBubbleStyle::textColor(this);
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addStretch();
        auto* result = new ChatFitLabel(resultText(message), this);
        result->setObjectName(QStringLiteral("battleResult"));
        result->setColor(color);
        row->addWidget(result);
        ZunoSVGIcon::Options check;
        check.glyph = ZunoGlyph::success;
        check.size = 16;
        check.color = color;
        row->addWidget(new ZunoSVGIcon(check, this));
        row->addStretch();
        column->addLayout(row);
        return;
    }
    // Voting needs two answers that are present and not failed. An answer that is present but
    // empty still counts as answered, while one failed side is enough to leave out the question
    // and the buttons.
    const bool bothAnswered = message.battleResponseA.has_value() && message.battleResponseB.has_value();
    if (!bothAnswered || sideFailed(message, QStringLiteral("A")) ||
        sideFailed(message, QStringLiteral("B"))) {
        return;
    }
    auto* question = new QLabel(QStringLiteral("Which response is better?"), this);
    question->setTextFormat(Qt::PlainText);
    question->setObjectName(QStringLiteral("voteQuestion"));
    question->setAlignment(Qt::AlignHCenter);
    QFont questionFont = question->font();
    questionFont.setWeight(QFont::DemiBold);
    question->setFont(questionFont);
    column->addWidget(question);

    const AppLocalizations& texts = AppLocalizations::of(parent);
    auto* votes = new ChatWrapRow(kVoteGap, Qt::AlignHCenter, this);
    votes->setObjectName(QStringLiteral("voteButtons"));
    // Creates one button and adds it to the wrapping row. Without a width the button is left to
    // size itself, as the two text captions need; the emoji buttons get a fixed 70.
    const auto addVote = [&](const char* name, const QString& caption, const QString& tooltip,
                             std::optional<double> width, BattleVoteResult vote) {
        ZunoButton::Options options;
        options.text = caption;
        options.height = kVoteButtonHeight;
        options.width = width;
        options.padding = QMargins(14, 0, 14, 0);
        // Copies the handler and the vote, because the button outlives this constructor and its
        // locals. The handler must hold a function, since calling an empty std::function throws.
        options.onPressed = [onVote, vote] { onVote(vote); };
        auto* button = new ZunoButton(options, votes);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(tooltip);
        // An emoji caption says little to a screen reader, so the tooltip text is used as the
        // spoken name.
        button->setAccessibleName(tooltip);
        votes->addItem(button);
    };
    addVote("voteA", QStringLiteral("A is better"), QStringLiteral("A is better"), std::nullopt,
            BattleVoteResult::variantA);
    addVote("voteBothGreat", QStringLiteral("\U0001F44D"), texts.itsTie(), kIconVoteWidth,
            BattleVoteResult::bothGreat);
    addVote("voteNoneGreat", QStringLiteral("\U0001F44E"), texts.bothAreBad(), kIconVoteWidth,
            BattleVoteResult::noneGreat);
    addVote("voteB", QStringLiteral("B is better"), QStringLiteral("B is better"), std::nullopt,
            BattleVoteResult::variantB);
    column->addWidget(votes);
}
