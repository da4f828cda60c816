#pragma once

#include <QString>

#include <functional>

class AppLocalizations;

/// A text of the image-shortcut sheets, read once the widget has a localization scope above it: a key of the
/// table (`&AppLocalizations::generate`) or a text made from it.
using ShortcutText = std::function<QString(const AppLocalizations&)>;

/// `text` as it stands, in every language.
inline ShortcutText fixedText(QString text) {
    return [text = std::move(text)](const AppLocalizations&) { return text; };
}
