#pragma once

#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_widget.h"

#include <functional>

/// What each option of the attachment options card does.
struct AttachmentOptionCallbacks {
    /// "Create Image"; the row is shown only when given.
    std::function<void()> onCreateImage;
    /// "Edit Image"; the row is shown only when given.
    std::function<void()> onEditImage;
    std::function<void()> onSelectFiles;
    std::function<void()> onSelectImages;
    /// The action of a "Take Photo" row, which the card never shows: there is no camera on this platform.
    std::function<void()> onTakePhoto;
    /// Called before every option's action, and by the portal for a press outside the card.
    std::function<void()> onDismiss;
};

/// The attachment options card: "Create Image" and "Edit Image" when given, a divider, "Select Files"
/// and "Select Images", in a column 180 to 220 wide. Every row first calls `onDismiss`.
class AttachmentOptionsOverlay : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kMinWidth = 180;
    static constexpr int kMaxWidth = 220;
    static constexpr double kRadius = 16;

    explicit AttachmentOptionsOverlay(AttachmentOptionCallbacks callbacks, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class OptionTile;
    class Divider;

    void addOption(const QString& objectName, const QString& label, ZunoGlyph glyph,
                   std::function<void()> action);

    AttachmentOptionCallbacks m_callbacks;
};
