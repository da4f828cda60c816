#pragma once

#include <QString>

/// `text` in a form a tooltip shows literally: as it stands when Qt would not take it for rich text,
/// else escaped into a rich-text paragraph, so markup and pictures it names are shown, never drawn.
QString plainToolTip(const QString& text);
