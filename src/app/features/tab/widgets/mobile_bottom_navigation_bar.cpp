/*
 * Shows the state's mobile tabs as a row of icon entries and turns a tap into navigation.
 * TabStateBinding hands the state to render(), which rebuilds the entries when the tab list
 * differs and otherwise only updates the highlight. A tap runs the other way: the entry calls
 * select() with its index, which looks up the tab in the last rendered state and sends the router
 * to its path. The highlight does not move at the tap but when a state with the new currentTab
 * reaches render().
 */
#include "features/tab/widgets/mobile_bottom_navigation_bar.h"

#include "features/tab/router_helper.h"
#include "features/tab/widgets/tab_state_binding.h"
#include "l10n/localization_scope.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/router/zuno_router.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

/// One bar entry: the tab's glyph centred in an equal share of the bar; its title is the accessible name.
class BarEntry : public QWidget {
public:
    BarEntry(MainTabs tab, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_tab(tab), m_onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("bottomNavigationEntry_%1").arg(toString(tab)));
        setCursor(Qt::PointingHandCursor);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_icon = ZunoSVGIcon::passive(glyphOf(tab), MobileBottomNavigationBar::kIconSize, this);
        layout->addWidget(m_icon, 0, Qt::AlignCenter);
        AccessibleControl::describe(this, QAccessible::PageTab, [this] { m_onTap(); }).checkedBy([this] {
            return m_selected;
        });
    }

    MainTabs tab() const { return m_tab; }
    bool isSelected() const { return m_selected; }

    // Runs for each entry at every render(), even when `selected` is unchanged, so colours and
    // title are read afresh from `context`, the bar.
    void setSelected(bool selected, const QWidget* context) {
        m_selected = selected;
        const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(context);
        QColor tone = scheme.onPrimary;
        tone.setAlphaF(0.2f);
        m_icon->setColors(selected ? scheme.secondary : scheme.onPrimary, tone);
        setProperty("selected", selected);
        // Without a localization scope for `context` the accessible name is left as it was.
        if (LocalizationScope::find(context) != nullptr) {
            setAccessibleName(getTitle(m_tab, context));
        }
        AccessibleControl::checkedChanged(this);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_onTap();
        }
    }

private:
    MainTabs m_tab;
    std::function<void()> m_onTap;
    ZunoSVGIcon* m_icon = nullptr;
    bool m_selected = false;
};

}  // namespace

MobileBottomNavigationBar::MobileBottomNavigationBar(QWidget* parent) : ZunoWidget(parent) {
    setObjectName(QStringLiteral("mobileBottomNavigationBar"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The bar takes no space until render() has entries to show.
    setFixedHeight(0);
    AccessibleControl::describe(this, QAccessible::PageTabList);
    m_binding = new TabStateBinding(this, [this](const TabState& state) { render(state); });
}

// Gives -1 when there are no entries or when currentTab is not among them.
int MobileBottomNavigationBar::selectedIndex() const {
    for (int i = 0; i < m_entries.size(); ++i) {
        if (static_cast<BarEntry*>(m_entries[i])->isSelected()) {
            return i;
        }
    }
    return -1;
}

void MobileBottomNavigationBar::render(const TabState& state) {
    // A plain tab switch keeps the entries, so the one being tapped is not deleted under its own
    // handler.
    if (state.mobileTabs != m_shown.mobileTabs || m_entries.isEmpty()) {
        qDeleteAll(m_entries);
        m_entries.clear();
        // A list holding just home gives no entries and a height of 0.
        if (state.mobileTabs.size() >= 2) {
            for (int i = 0; i < state.mobileTabs.size(); ++i) {
                // The captured index stays right because a changed list replaces all entries, and
                // m_shown takes that same list below.
                auto* entry = new BarEntry(
                    state.mobileTabs[i], [this, i] { select(i); }, this);
                layout()->addWidget(entry);
                m_entries.append(entry);
            }
        }
    }
    for (QWidget* entry : m_entries) {
        auto* barEntry = static_cast<BarEntry*>(entry);
        barEntry->setSelected(barEntry->tab() == state.currentTab, this);
    }
    setFixedHeight(m_entries.isEmpty() ? 0 : kHeight);
    m_shown = state;
    update();
}

void MobileBottomNavigationBar::select(int index) {
    if (index < 0 || index >= m_shown.mobileTabs.size()) {
        return;
    }
    if (ZunoRouter* router = ZunoRouter::of(this)) {
        router->go(RouterHelper::routePathFromMainTab(m_shown.mobileTabs[index]));
    }
}

void MobileBottomNavigationBar::paintEvent(QPaintEvent*) {
    if (m_entries.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr double kRadius = 24;
    const QRectF box(rect());
    QPainterPath shape;
    // Starts at the bottom left and rounds only the two top corners, each with one quadratic curve
    // that has the box corner as its control point; the bottom stays square.
    shape.moveTo(box.bottomLeft());
    shape.lineTo(box.left(), box.top() + kRadius);
    shape.quadTo(box.topLeft(), QPointF(box.left() + kRadius, box.top()));
    shape.lineTo(box.right() - kRadius, box.top());
    shape.quadTo(box.topRight(), QPointF(box.right(), box.top() + kRadius));
    shape.lineTo(box.bottomRight());
    shape.closeSubpath();
    // The shadow goes first so that the opaque bar covers it, all but what the shift of 2 px up
    // leaves showing.
    painter.fillPath(shape.translated(0, -2), QColor(0, 0, 0, 60));
    painter.fillPath(shape, QColor::fromRgba(kBackground));
}
