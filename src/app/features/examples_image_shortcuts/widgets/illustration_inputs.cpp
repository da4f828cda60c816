/*
 * Builds the preconfigured picker and description input for illustrations, leaving state and
 * reactions to the caller's callbacks.
 */
#include "features/examples_image_shortcuts/widgets/illustration_inputs.h"

#include "features/examples_image_shortcuts/widgets/image_picker_widget.h"
#include "features/examples_image_shortcuts/widgets/shortcut_text_input.h"
#include "l10n/app_localizations.h"

ImagePickerWidget* makeIllustrationPicker(std::function<void()> onPick, std::function<void()> onClear,
                                          QWidget* parent) {
    ImagePickerWidget::Options options;
    // Label and hint are given as members of AppLocalizations, not as finished text, so the widget
    // can look them up when its theme is applied.
    options.label = &AppLocalizations::uploadIllustration;
    options.hint = &AppLocalizations::uploadIllustrationHint;
    options.isRequired = true;
    // Makes the picker's log line begin with "illustration image path: ".
    options.isIllustration = true;
    options.onPick = std::move(onPick);
    options.onClear = std::move(onClear);
    // The parent owns the new widget through Qt's object tree; the returned pointer is for access.
    auto* picker = new ImagePickerWidget(std::move(options), parent);
    picker->setObjectName(QStringLiteral("illustrationImagePicker"));
    return picker;
}

ShortcutTextInput* makeIllustrationDescriptionInput(ShortcutText title, ShortcutText hint,
                                                    std::function<void(const QString&)> onChanged,
                                                    QWidget* parent) {
    ShortcutTextInput::Options options;
    options.title = title;
    options.isRequired = true;
    options.hintLine = hint;
    options.fieldHint = hint;
    options.maxLines = 4;
    options.onChanged = std::move(onChanged);
    auto* input = new ShortcutTextInput(std::move(options), parent);
    input->setObjectName(QStringLiteral("illustrationDescriptionInput"));
    return input;
}
