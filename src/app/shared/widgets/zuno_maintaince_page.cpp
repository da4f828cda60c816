/*
 * Shows a single button over a painted ring and glow, inside a scaffold that fills the page.
 * RingArea derives all its geometry from its own size and positions the button by hand, with no
 * layout. It asks the page for the column width, so the button is placed again both when the area
 * is resized and when the page's theme is applied.
 */
#include "shared/widgets/zuno_maintaince_page.h"

#include "l10n/app_localizations.h"
#include "shared/utils/kit_texts.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_scaffold.h"
#include "start/theme/color_opacity.h"
#include "start/theme/layout_helper.h"
#include "start/theme/zuno_context_extension.h"

#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace {

// Used twice: for the ring's share of the area and for the disc's share of the ring.
constexpr double kRingShare = 0.8;
constexpr double kGlowBlur = 80;
constexpr int kGap = 40;

/// The ring, the glow inside it and the column with the button centred over them.
class RingArea : public QWidget {
public:
    RingArea(ZunoMaintaincePage* page, ZunoButton* button) : m_page(page), m_button(button) {
        // Makes the button a child of the area, which then owns it and shows it above its own
        // painting.
        m_button->setParent(this);
    }

    // The largest square that fits the middle 80 % of the area in both directions, centred: an
    // area of 1000 × 800 gives a region of 800 × 640 and a ring 640 wide.
    QRectF ringBox() const {
        const QRectF region(width() * (1 - kRingShare) / 2, height() * (1 - kRingShare) / 2,
                            width() * kRingShare, height() * kRingShare);
        const double side = qMin(region.width(), region.height());
        return {region.center().x() - side / 2, region.center().y() - side / 2, side, side};
    }

    // The ring scaled by the same share about the same centre, so a ring of 640 holds a disc of
    // 512.
    QRectF discBox() const {
        const QRectF ring = ringBox();
        const double side = ring.width() * kRingShare;
        return {ring.center().x() - side / 2, ring.center().y() - side / 2, side, side};
    }

    // Centres a column made of the gap and the button below it, 40 + 52 = 92 high. The button
    // therefore sits 20 below the middle of the disc: with the centre at y = 400 the column starts
    // at 354 and the button at 394.
    void placeButton() {
        const QRectF disc = discBox();
        // The column is scaled down to fit the disc when the disc is narrower than it.
        const int width = qMax(1, qMin(m_page->columnWidth(), qFloor(disc.width())));
        m_button->setFixedWidth(width);
        const int columnHeight = kGap + ZunoMaintaincePage::kButtonHeight;
        m_button->move(qRound(disc.center().x() - width / 2.0),
                       qRound(disc.center().y() - columnHeight / 2.0) + kGap);
    }

protected:
    void resizeEvent(QResizeEvent*) override { placeButton(); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
        painter.fillRect(rect(), scheme.surface);
        const QColor tone = scheme.onTertiary.isValid() ? scheme.onTertiary : scheme.onSecondary;
        const QRectF ring = ringBox();
        painter.setPen(QPen(withOpacity(tone, 0.1), 2));
        painter.setBrush(Qt::NoBrush);
        // Moved in by half of the 2 wide pen, so that the stroke stays within the ring's box.
        painter.drawEllipse(ring.adjusted(1, 1, -1, -1));

        // A soft shadow of the disc: full strength inside, fading out over the blur radius at its edge.
        const QRectF disc = discBox();
        const double radius = disc.width() / 2;
        const double outer = radius + kGlowBlur / 2;
        if (outer <= 0) {
            return;
        }
        QRadialGradient glow(disc.center(), outer);
        const QColor strong = withOpacity(tone, 0.07);
        glow.setColorAt(0, strong);
        // The fade is centred on the disc's edge. A disc of 512 has a radius of 256 and an outer
        // radius of 296, so full strength holds up to 216 / 296, about 0.73. With a radius below
        // 40 the stop would be negative, and gradient stops must lie between 0 and 1.
        glow.setColorAt(qMax(0.0, (radius - kGlowBlur / 2) / outer), strong);
        glow.setColorAt(1, withOpacity(tone, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(disc.center(), outer, outer);
    }

private:
    ZunoMaintaincePage* m_page;
    ZunoButton* m_button;
};

}  // namespace

ZunoMaintaincePage::ZunoMaintaincePage(std::function<void()> onHome, QWidget* parent) : ZunoWidget(parent) {
    setObjectName(QStringLiteral("maintenancePage"));
    ZunoButton::Options home;
    home.style = ZunoButtonStyle::outlined;
    home.height = kButtonHeight;
    // The first text comes from the parent's context; applyTheme() sets it again from the page's
    // own.
    home.text = kitTexts(parent).home();
    home.onPressed = std::move(onHome);
    m_home = new ZunoButton(home);
    m_home->setObjectName(QStringLiteral("maintenanceHome"));
    auto* area = new RingArea(this, m_home);
    ZunoScaffold::Options options;
    options.body = area;
    m_scaffold = new ZunoScaffold(options, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
    applyTheme();
}

int ZunoMaintaincePage::columnWidth() const {
    return LayoutHelper::isDisplayDesktop(this) ? kDesktopColumnWidth : kMobileColumnWidth;
}

void ZunoMaintaincePage::applyTheme() {
    m_home->setText(kitTexts(this).home());
    if (m_scaffold) {
        if (auto* area = dynamic_cast<RingArea*>(m_scaffold->shownContent())) {
            // A new column width need not resize the area, so no resize event can be relied on to
            // move the button.
            area->placeButton();
        }
    }
    update();
}
