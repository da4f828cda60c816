#pragma once

#include "shared/widgets/zuno_widget.h"

#include <functional>

class ZunoIconButton;

/// The toast's close control: the filled close glyph in `onPrimary`, size 24, without padding.
class ZunoCloseButton : public ZunoWidget {
    Q_OBJECT

public:
    explicit ZunoCloseButton(std::function<void()> onPressed, QWidget* parent = nullptr);

protected:
    void applyTheme() override;

private:
    ZunoIconButton* m_button = nullptr;
};
