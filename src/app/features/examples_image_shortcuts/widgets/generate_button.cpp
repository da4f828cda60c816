/*
 * Paints and runs a button that keeps its own enabled flag instead of using Qt's, so a disabled
 * button still receives events. For that reason both ways of pressing it, the accessible action
 * and the mouse release, check the flag themselves. applyTheme() supplies the caption and its
 * font, which painting and captionFits() then use.
 */
#include "features/examples_image_shortcuts/widgets/generate_button.h"

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "shared/widgets/accessible_control.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// Room under the face for the raised look's shadow.
constexpr double kGenerateShadowDepth = 2;

}  // namespace

GenerateButton::GenerateButton(std::function<void()> onPressed, QWidget* parent)
    : ZunoWidget(parent), m_onPressed(std::move(onPressed)) {
    setObjectName(QStringLiteral("generateButton"));
    // 56 for the face, 2 for the shadow and 1 spare make 59.
    setFixedHeight(kHeight + int(kGenerateShadowDepth) + 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    // A button to screen readers, pressed by Space and either Enter key, with a ring while tabbed to.
    AccessibleControl::describe(this, QAccessible::Button, [this] {
        if (m_enabled && m_onPressed) {
            m_onPressed();
        }
    });
    setButtonEnabled(false);
    applyTheme();
}

void GenerateButton::setButtonEnabled(bool enabled) {
    m_enabled = enabled;
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

// Keeps 16 free on each side: a face 320 wide leaves 288 for the caption. The answer holds for the
// font and text that applyTheme() last set.
bool GenerateButton::captionFits() const {
    QFont caption = font();
    return QFontMetricsF(caption).horizontalAdvance(m_text) <= faceRect().width() - 32;
}

void GenerateButton::applyTheme() {
    if (LocalizationScope::find(this) == nullptr) {
        return;
    }
    m_text = AppLocalizations::of(this).generate();
    setAccessibleName(m_text);
    QFont caption = ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).labelLarge);
    caption.setWeight(QFont::DemiBold);
    // Replaces the size that came with the theme's font.
    caption.setPixelSize(16);
    setFont(caption);
    update();
}

QRectF GenerateButton::faceRect() const {
    return QRectF(0, 0, width(), kHeight);
}

void GenerateButton::paintEvent(QPaintEvent*) {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF face = faceRect();
    if (m_enabled) {
        painter.setBrush(withOpacity(scheme.shadow, 0.35));
        // Painted before the face, which covers all but the lower edge.
        painter.drawRoundedRect(face.translated(0, kGenerateShadowDepth), kRadius, kRadius);
    }
    painter.setBrush(m_enabled ? scheme.primary : withOpacity(scheme.onSurface, 0.12));
    painter.drawRoundedRect(face, kRadius, kRadius);
    painter.setFont(font());
    // The theme's primary is the page's ink, so the caption takes the page's colour.
    painter.setPen(m_enabled ? scheme.surface : withOpacity(scheme.onSurface, 0.38));
    painter.drawText(face, Qt::AlignCenter, m_text);
}

void GenerateButton::mouseReleaseEvent(QMouseEvent* event) {
    // The face excludes the strip below it, so a release at y = 57 does nothing, nor does one
    // dragged off the button.
    if (event->button() == Qt::LeftButton && faceRect().contains(event->position()) && m_enabled &&
        m_onPressed) {
        m_onPressed();
    }
}
