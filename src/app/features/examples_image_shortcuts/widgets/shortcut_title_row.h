#pragma once

#include "features/examples_image_shortcuts/widgets/shortcut_text.h"
#include "shared/widgets/zuno_widget.h"

class QLabel;

/// The title line of a sheet's input: the title in bold and, for a required input, the "Required" badge.
class ShortcutTitleRow : public ZunoWidget {
    Q_OBJECT

public:
    ShortcutTitleRow(ShortcutText title, bool isRequired, QWidget* parent = nullptr);

    QLabel* title() const { return m_title; }
    /// Null without the badge.
    QLabel* badge() const { return m_badge; }

protected:
    void applyTheme() override;

private:
    ShortcutText m_titleText;
    QLabel* m_title = nullptr;
    QLabel* m_badge = nullptr;
};
