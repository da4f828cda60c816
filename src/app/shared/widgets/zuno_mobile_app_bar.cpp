/*
 * Lays out a bar with a back control at the left, the title between two equal stretches and the
 * actions at the right. The background is painted as a vertical fade, so the widget has to stay
 * translucent for the content below to show through. Tapping is handled by the back icon itself,
 * which receives the callback.
 */
#include "shared/widgets/zuno_mobile_app_bar.h"

#include "l10n/app_localizations.h"
#include "l10n/localization_watch.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>

ZunoMobileAppBar::ZunoMobileAppBar(QWidget* title, std::function<void()> onBack, QList<QWidget*> actions,
                                   ZunoGlyph leadingIcon, QWidget* parent)
    : ZunoWidget(parent), m_title(title) {
    setObjectName(QStringLiteral("mobileAppBar"));
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(0);
    auto* backBox = new QWidget(this);
    backBox->setFixedSize(36, 36);
    auto* backLayout = new QHBoxLayout(backBox);
    // Margins of 9 around an icon of 18 fill the box of 36 exactly.
    backLayout->setContentsMargins(9, 9, 9, 9);
    ZunoSVGIcon::Options back;
    back.size = 18;
    back.glyph = leadingIcon;
    back.onTap = std::move(onBack);
    m_backIcon = new ZunoSVGIcon(back, backBox);
    m_backIcon->setObjectName(QStringLiteral("appBarBack"));
    new LocalizationWatch(m_backIcon,
                          [this] { m_backIcon->setAccessibleName(AppLocalizations::of(this).back()); });
    backLayout->addWidget(m_backIcon);
    row->addWidget(backBox);
    row->addStretch(1);
    // Adding the title and the actions to the layout makes them children of the bar, which then
    // owns them.
    row->addWidget(m_title);
    // Equal stretches centre the title in the space left between the back control and whatever
    // follows, so actions wider than 36 push it left of the bar's middle.
    row->addStretch(1);
    for (QWidget* action : actions) {
        row->addWidget(action);
    }
    // Keeps the title centred against the 36-wide back control.
    if (actions.isEmpty()) {
        row->addSpacing(36);
    }
    applyTheme();
}

void ZunoMobileAppBar::applyTheme() {
    m_backIcon->setColor(ZunoContextExtension::colorScheme(this).primary);
    update();
}

void ZunoMobileAppBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Content scrolling under the bar fades into the page: black in the dark theme the app shows.
    QColor page = ZunoContextExtension::colorScheme(this).surface;
    QLinearGradient fade(0, 0, 0, height());
    fade.setColorAt(0, page);
    // The gradient has already copied the opaque colour for its first stop, so changing the alpha
    // here affects only the second one.
    page.setAlpha(0);
    fade.setColorAt(1, page);
    painter.fillRect(rect(), fade);
}
