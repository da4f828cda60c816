#pragma once

#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_widget.h"

#include <functional>

/// A small round dark button lying on a picture, holding one white glyph.
class PictureOverlayButton : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kSide = 28;

    PictureOverlayButton(ZunoGlyph glyph, const QString& accessibleName, std::function<void()> onTap,
                         QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ZunoGlyph m_glyph;
    std::function<void()> m_onTap;
};
