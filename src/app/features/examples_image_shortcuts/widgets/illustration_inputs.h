#pragma once

#include "features/examples_image_shortcuts/widgets/shortcut_text.h"

#include <functional>

class ImagePickerWidget;
class QString;
class QWidget;
class ShortcutTextInput;

/// The illustration picker of the illustration presets, named "illustrationImagePicker".
ImagePickerWidget* makeIllustrationPicker(std::function<void()> onPick, std::function<void()> onClear,
                                          QWidget* parent);
/// Their required description input of at most four lines, with `hint` under the title and in the field,
/// named "illustrationDescriptionInput".
ShortcutTextInput* makeIllustrationDescriptionInput(ShortcutText title, ShortcutText hint,
                                                    std::function<void(const QString&)> onChanged,
                                                    QWidget* parent);
