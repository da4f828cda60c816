/*
 * Gives each kind its colour, its glyph and an ink that suits the page. Output kinds are first
 * turned into the input kind of the same name, so the colour and glyph tables exist only once, for
 * InputModality. Colours come from the theme's extension where possible and from fixed values
 * otherwise; modalityInk is a separate step that the caller applies to a colour.
 */
#include "features/home/widgets/models/modality_style.h"

#include "start/theme/colors_extension.h"
#include "start/theme/zuno_context_extension.h"

namespace {

constexpr QRgb kModalityCodeColor = 0xFFFC9E11;
// Deep enough that the palest kind colour, yellow, reads on white.
constexpr int kModalityLightInkDepth = 200;

// Pairs a theme field, null for a kind without one, with the colour used when no theme is given or
// its field holds an invalid colour.
struct ModalityColorChoice {
    QColor ColorsExtension::*field = nullptr;
    QRgb fallback = 0;
};

// The switch has no default, so a compiler can warn when a new kind lacks a case; such a value
// gets text's colours until then.
ModalityColorChoice modalityColorChoice(InputModality modality) {
    switch (modality) {
        case InputModality::text:
            return {&ColorsExtension::indigo, 0xFF2196F3};
        case InputModality::image:
            return {&ColorsExtension::cyan, 0xFF00BCD4};
        case InputModality::file:
            return {&ColorsExtension::pink, 0xFFE91E63};
        case InputModality::audio:
            return {&ColorsExtension::mint, 0xFF4CAF50};
        case InputModality::video:
            return {&ColorsExtension::fuchsia, 0xFF9C27B0};
        case InputModality::code:
            return {nullptr, 0xFFFF9800};
        case InputModality::document:
            return {&ColorsExtension::yellow, 0xFFFFEB3B};
    }
    return {&ColorsExtension::indigo, 0xFF2196F3};
}

}  // namespace

InputModality sameNamedInput(OutputModality modality) {
    switch (modality) {
        case OutputModality::text:
            return InputModality::text;
        case OutputModality::image:
            return InputModality::image;
        case OutputModality::audio:
            return InputModality::audio;
        case OutputModality::video:
            return InputModality::video;
        case OutputModality::code:
            return InputModality::code;
        case OutputModality::document:
            return InputModality::document;
    }
    return InputModality::text;
}

// Three outcomes for the document kind: no extension gives 0xFFFFEB3B, an extension with a valid
// yellow gives that yellow, and one with an invalid yellow gives 0xFFFFEB3B again. The code kind
// with an extension gets kModalityCodeColor.
QColor modalityColor(InputModality modality, const ColorsExtension* colors) {
    const ModalityColorChoice choice = modalityColorChoice(modality);
    if (!colors) {
        return QColor::fromRgba(choice.fallback);
    }
    if (!choice.field) {
        return QColor::fromRgba(kModalityCodeColor);
    }
    const QColor& themed = colors->*choice.field;
    return themed.isValid() ? themed : QColor::fromRgba(choice.fallback);
}

QColor modalityColor(OutputModality modality, const ColorsExtension* colors) {
    return modalityColor(sameNamedInput(modality), colors);
}

QColor modalityColor(InputModality modality, const QWidget* context) {
    return modalityColor(modality, ZunoContextExtension::colorExtension(context));
}

QColor modalityColor(OutputModality modality, const QWidget* context) {
    return modalityColor(modality, ZunoContextExtension::colorExtension(context));
}

ZunoGlyph modalityGlyph(InputModality modality) {
    switch (modality) {
        case InputModality::text:
            return ZunoGlyph::textFields;
        case InputModality::image:
            return ZunoGlyph::image;
        case InputModality::file:
            return ZunoGlyph::attachment;
        case InputModality::audio:
            return ZunoGlyph::audio;
        case InputModality::video:
            return ZunoGlyph::video;
        case InputModality::code:
            return ZunoGlyph::code;
        case InputModality::document:
            return ZunoGlyph::document;
    }
    // A value without a case falls back to text's glyph, in line with its fallback colour.
    return ZunoGlyph::textFields;
}

ZunoGlyph modalityGlyph(OutputModality modality) {
    return modalityGlyph(sameNamedInput(modality));
}

// QColor::darker divides the HSV value by factor / 100, so a depth of 200 halves it: a yellow with
// value 255 drops to about 127, with its hue kept. A factor of 100 would change nothing.
QColor modalityInk(const QColor& kindColor, const QWidget* context) {
    return ZunoContextExtension::colorScheme(context).isDark ? kindColor
                                                             : kindColor.darker(kModalityLightInkDepth);
}
