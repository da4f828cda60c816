#pragma once

#include "shared/widgets/zuno_svg_icon.h"

#include <QColor>

#include <functional>

/// A glyph of the attachment tiles whose colour comes from its theme, again whenever the theme changes.
class AttachmentTileIcon : public ZunoSVGIcon {
    Q_OBJECT

public:
    AttachmentTileIcon(const QString& objectName, ZunoGlyph glyph, double size,
                       std::function<QColor(const QWidget*)> color, QWidget* parent = nullptr);

protected:
    void applyTheme() override;

private:
    std::function<QColor(const QWidget*)> m_color;
};
