/*
 * Shows one tab as an icon with a title and runs the given callback on a left click or on
 * activation through accessibility. The whole look, including the translated title, is set in
 * applyTheme(), which the constructor and setCurrent() both call. The entry does not highlight
 * itself on a tap; its owner has to call setCurrent().
 */
#include "features/tab/widgets/web_navigation_element.h"

#include "l10n/localization_scope.h"
#include "shared/utils/plain_tool_tip.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

WebNavigationElement::WebNavigationElement(ZunoGlyph icon, std::function<void()> onTap, MainTabs tab,
                                           bool isCurrent, QWidget* parent)
    : ZunoWidget(parent), m_onTap(std::move(onTap)), m_tab(tab), m_isCurrent(isCurrent) {
    setObjectName(QStringLiteral("webNavigationElement_%1").arg(toString(tab)));
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(12);
    m_icon = ZunoSVGIcon::passive(icon, 18, this);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("webNavigationTitle"));
    m_title->setTextInteractionFlags(Qt::NoTextInteraction);
    // Mouse events pass through the label to the entry, so a click on the title counts as a click
    // on the entry.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_icon);
    row->addWidget(m_title, 1);
    AccessibleControl::describe(this, QAccessible::MenuItem, [this] {
        if (m_onTap) {
            m_onTap();
        }
    });
    // Must come after m_icon and m_title are created, since applyTheme() uses both without a
    // check.
    applyTheme();
}

void WebNavigationElement::setCurrent(bool current) {
    m_isCurrent = current;
    applyTheme();
}

QString WebNavigationElement::title() const {
    return m_title->text();
}

void WebNavigationElement::applyTheme() {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    QColor tone = scheme.onPrimary;
    tone.setAlphaF(0.2f);
    m_icon->setColors(m_isCurrent ? scheme.secondary : scheme.onPrimary, tone);
    const ZunoTextStyle style = ZunoContextExtension::textTheme(this)
                                    .labelMedium.withSize(15)
                                    .withWeight(m_isCurrent ? 600 : 400)
                                    .withColor(scheme.onPrimary);
    m_title->setFont(ZunoContextExtension::font(this, style));
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, style.color);
    m_title->setPalette(palette);
    // Outside a localization scope the texts stay as they were, which means empty for a new entry,
    // while colours and font are still applied.
    if (LocalizationScope::find(this)) {
        const QString full = getTitle(m_tab, this);
        m_title->setText(full);
        m_title->setToolTip(plainToolTip(full));
        setAccessibleName(full);
    }
}

void WebNavigationElement::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the entry cancels the tap. After the callback nothing of this object may
    // be used, because the navigation it starts can delete the entry; hence the direct return.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        m_onTap();
        return;
    }
    ZunoWidget::mouseReleaseEvent(event);
}
