#pragma once

#include <QString>

class AppLocalizations;

/// A localized text of the image-shortcut sheets, read once the widget has a localization scope above it.
using ShortcutTextKey = QString (AppLocalizations::*)() const;
