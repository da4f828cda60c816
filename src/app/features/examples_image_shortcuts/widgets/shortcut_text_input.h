#pragma once

#include "features/examples_image_shortcuts/widgets/shortcut_text.h"
#include "shared/widgets/zuno_widget.h"

#include <functional>
#include <optional>

class QLabel;
class ShortcutTitleRow;
class ZunoTextField;

/// A sheet's text input: the title line, an optional hint line, then a field of several lines that
/// reports its whole text on every change.
class ShortcutTextInput : public ZunoWidget {
    Q_OBJECT

public:
    struct Options {
        ShortcutText title = nullptr;
        bool isRequired = false;
        /// The line under the title; none when not given.
        ShortcutText hintLine = nullptr;
        ShortcutText fieldHint = nullptr;
        int maxLines = 1;
        std::function<void(const QString&)> onChanged;
    };

    explicit ShortcutTextInput(Options options, QWidget* parent = nullptr);

    ShortcutTitleRow* titleRow() const { return m_titleRow; }
    ZunoTextField* field() const { return m_field; }

protected:
    void applyTheme() override;

private:
    Options m_options;
    ShortcutTitleRow* m_titleRow = nullptr;
    QLabel* m_hint = nullptr;
    ZunoTextField* m_field = nullptr;
};
