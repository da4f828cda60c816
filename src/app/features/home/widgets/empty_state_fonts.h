#pragma once

#include <QFont>

class QWidget;

/// The type of the chat's empty states, in the theme of `context`.
namespace EmptyStateFonts {

/// The large heavy title beside a state's picture.
QFont title(const QWidget* context);
/// A heavy heading of `pixelSize`, as "Shortcuts" and "Hi again!".
QFont heading(const QWidget* context, int pixelSize = 26);
/// The light, slightly faded introduction under a title.
QFont light(const QWidget* context);

}  // namespace EmptyStateFonts
