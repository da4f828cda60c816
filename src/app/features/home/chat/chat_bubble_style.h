#pragma once

#include <QColor>

class QWidget;

/// The colours of the chat bubble and its comparison body, taken from the theme of `context`.
namespace ChatBubbleStyle {

/// The card's fill: the user's messages a little lighter than the others in the dark theme, a light grey
/// against the others' white in the light theme.
QColor cardFill(const QWidget* context, bool isMine);
QColor cardBorder(const QWidget* context);
QColor textColor(const QWidget* context);
/// The red of the error mark and of a "neither was great" vote.
QColor errorRed(const QWidget* context);
/// The green of a chosen answer.
QColor winnerGreen(const QWidget* context);
/// The colour of a "both were great" vote.
QColor bothGreatColor(const QWidget* context);
/// The low surface that the two answer cards of a comparison sit on.
QColor answerCardFill(const QWidget* context);

/// `over` laid over `base` with the share `amount` (0 to 1), as an opaque colour.
QColor blend(const QColor& over, const QColor& base, double amount);

}  // namespace ChatBubbleStyle
