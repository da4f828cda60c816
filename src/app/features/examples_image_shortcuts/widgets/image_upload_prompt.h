#pragma once

#include "shared/widgets/zuno_widget.h"

#include <functional>

class QLabel;
class ZunoButton;

/// What an empty upload box shows, centred one under the other: the "Choose from library" button, an
/// add-circle icon `iconSide` square and the upload line. The button calls `onPick`; the box around the
/// prompt takes its own taps.
class ImageUploadPrompt : public ZunoWidget {
    Q_OBJECT

public:
    ImageUploadPrompt(std::function<void()> onPick, int iconSide, QWidget* parent = nullptr);

    QWidget* chooseButton() const;

protected:
    void applyTheme() override;

private:
    ZunoButton* m_choose = nullptr;
    QLabel* m_dropText = nullptr;
};
