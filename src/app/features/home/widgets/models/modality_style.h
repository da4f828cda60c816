#pragma once

#include "data/models/input_modality.h"
#include "data/models/output_modality.h"

#include "shared/widgets/zuno_glyph.h"

#include <QColor>

class QWidget;
struct ColorsExtension;

/// A kind's identity colour in the catalogue: one of the theme's extra colours, or a stock colour when
/// `colors` is null or lacks that colour. An input and an output kind of the same name share a colour.
QColor modalityColor(InputModality modality, const ColorsExtension* colors);
QColor modalityColor(OutputModality modality, const ColorsExtension* colors);

/// The same, with the extra colours of `context`'s theme.
QColor modalityColor(InputModality modality, const QWidget* context);
QColor modalityColor(OutputModality modality, const QWidget* context);

/// `kindColor` for glyphs, borders and tags: as it is on a dark theme, deepened on a light one, where the
/// pale kind colours (yellow, mint) would fade into the page.
QColor modalityInk(const QColor& kindColor, const QWidget* context);

/// The input kind of the same name as `modality`.
InputModality sameNamedInput(OutputModality modality);

/// A kind's glyph, the same for the input and the output kind of one name.
ZunoGlyph modalityGlyph(InputModality modality);
ZunoGlyph modalityGlyph(OutputModality modality);
