/*
 * Supplies what both preview cards share: the control that removes an attachment and the veil that
 * covers a busy card. The caller places whatever widget makePreviewRemoveButton returns and shows
 * or hides it. The veil gets its geometry from the card, keeps its spinner centred by itself and
 * repaints with the card's corner radius.
 */
#include "features/home/widgets/attachments/preview_card_parts.h"

#include "shared/widgets/zuno_loading.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/color_opacity.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kPreviewRemoveGlyphSize = 18;
constexpr int kPreviewRemoveDiscSize = 26;

/// The remove glyph on a black disc at 60 %.
class PreviewRemoveDisc : public QWidget {
public:
    explicit PreviewRemoveDisc(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(Qt::black, 0.6));
        painter.drawEllipse(QRectF(rect()));
    }
};

}  // namespace

QWidget* makePreviewRemoveButton(QWidget* parent, std::function<void()> onRemove, bool round) {
    ZunoSVGIcon::Options options;
    options.size = kPreviewRemoveGlyphSize;
    options.glyph = ZunoGlyph::close;
    options.onTap = std::move(onRemove);
    options.cursor = Qt::PointingHandCursor;
    // Either way the tappable icon has the same object name, but the returned widget differs.
    // Callers must move and hide the returned one, or the disc would stay behind without its
    // glyph.
    if (!round) {
        auto* icon = new ZunoSVGIcon(options, parent);
        icon->setObjectName(QStringLiteral("previewRemoveButton"));
        icon->setToolTip(QStringLiteral("Remove"));
        return icon;
    }
    auto* disc = new PreviewRemoveDisc(parent);
    disc->setObjectName(QStringLiteral("previewRemoveDisc"));
    disc->setFixedSize(kPreviewRemoveDiscSize, kPreviewRemoveDiscSize);
    // The icon is 26 - 8 = 18 wide, so the move to (4, 4) below leaves an equal margin of 4 on
    // each side of the disc.
    options.size = kPreviewRemoveDiscSize - 8;
    options.color = Qt::white;
    auto* icon = new ZunoSVGIcon(options, disc);
    icon->setObjectName(QStringLiteral("previewRemoveButton"));
    icon->setToolTip(QStringLiteral("Remove"));
    icon->move(4, 4);
    return disc;
}

PreviewBusyVeil::PreviewBusyVeil(double opacity, QColor spinnerColor, QWidget* parent)
    : QWidget(parent), m_opacity(opacity) {
    setObjectName(QStringLiteral("previewBusyVeil"));
    auto* spinner = new ZunoLoading(kSpinnerSize / 2, this);
    spinner->setObjectName(QStringLiteral("previewBusySpinner"));
    spinner->setColor(spinnerColor);
    m_spinner = spinner;
}

void PreviewBusyVeil::setSpinnerColor(const QColor& color) {
    // The cast holds because the constructor stores a ZunoLoading in m_spinner and nothing
    // reassigns it.
    static_cast<ZunoLoading*>(m_spinner)->setColor(color);
}

void PreviewBusyVeil::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kPreviewCardRadius, kPreviewCardRadius);
    // Filling the rounded path instead of the whole rectangle keeps the darkening out of the
    // card's cut corners.
    painter.fillPath(clip, withOpacity(Qt::black, m_opacity));
}

void PreviewBusyVeil::resizeEvent(QResizeEvent*) {
    // Centring happens here because the veil has no layout and its size follows the card.
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}
