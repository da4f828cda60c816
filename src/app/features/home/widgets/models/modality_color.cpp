/*
 * Maps an input or output kind to its colour. The work is done in the overload that takes an
 * InputModality and a ColorsExtension; the others convert the kind or look up the widget's
 * extension and pass it on. A table gives each kind a theme field and a fixed fallback.
 */
#include "features/home/widgets/models/modality_color.h"

#include "start/theme/colors_extension.h"
#include "start/theme/zuno_context_extension.h"

namespace {

// Used for the code kind when a theme is given; without one its table fallback, 0xFFFF9800,
// applies.
constexpr QRgb kModalityCodeColor = 0xFFFC9E11;

// `field` names a member of ColorsExtension without needing an instance; null means that the kind
// has no theme colour.
struct ModalityColorChoice {
    QColor ColorsExtension::*field = nullptr;
    QRgb fallback = 0;
};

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
    // Reached by a value that no case names; it is coloured like text.
    return {&ColorsExtension::indigo, 0xFF2196F3};
}

// No output kind maps to InputModality::file.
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

}  // namespace

// Null is tested before the member pointer is applied, as that would dereference `colors`.
QColor modalityColor(InputModality modality, const ColorsExtension* colors) {
    const ModalityColorChoice choice = modalityColorChoice(modality);
    if (!colors) {
        return QColor::fromRgba(choice.fallback);
    }
    if (!choice.field) {
        return QColor::fromRgba(kModalityCodeColor);
    }
    // A default-constructed QColor is invalid, so a theme colour left unset yields the fallback.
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
