/*
 * Lays the navigation shell over the whole page area and, on desktop layout, adds a floating menu
 * button and the sidebar on top. Both get the one OverlayMenuController the template owns: the
 * button toggles it, and its changed() signal comes back to the button to start the icon fade.
 * applyTheme() builds or removes the two when the layout kind switches, and layoutChildren()
 * places them then and on each resize. The shell is only borrowed, so it must leave the template
 * before the template's children are destroyed.
 */
#include "features/tab/widgets/adaptive_page_template_with_sidebar.h"

#include "features/tab/widgets/overlay_menu_controller.h"
#include "features/tab/widgets/web_left_sidebar.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_watch.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/layout_helper.h"
#include "start/theme/zuno_context_extension.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr int kButtonInset = 12;
constexpr int kIconSize = 18;
constexpr int kMenuButtonPadding = 6;
constexpr int kCrossFadeMs = 200;

}  // namespace

/// The small floating button that opens and closes the sidebar; its icon cross-fades between menu and close.
class MenuButton : public ZunoWidget {
public:
    MenuButton(OverlayMenuController* controller, QWidget* parent)
        : ZunoWidget(parent), m_controller(controller) {
        setObjectName(QStringLiteral("sidebarMenuButton"));
        setCursor(Qt::PointingHandCursor);
        new LocalizationWatch(this, [this] { setAccessibleName(AppLocalizations::of(this).menu()); });
        // Assistive technology triggers the same toggle as a click and reads the checked state
        // from the controller, so the button keeps no open flag of its own.
        AccessibleControl::describe(this, QAccessible::Button, [this] {
            m_controller->toggle();
        }).checkedBy([this] { return m_controller->isOpen(); });
        setAttribute(Qt::WA_TranslucentBackground);
        // 18 + 2 * 6 gives a 30 px face; the spare 4 and 6 px leave room for the border and for
        // the shadow, which paintEvent() draws 2 px lower.
        const int side = kIconSize + 2 * kMenuButtonPadding;
        setFixedSize(side + 4, side + 6);
        m_menu = ZunoSVGIcon::passive(ZunoGlyph::menu, kIconSize, this);
        m_close = ZunoSVGIcon::passive(ZunoGlyph::close, kIconSize, this);
        m_menu->move(kMenuButtonPadding, kMenuButtonPadding);
        m_close->move(kMenuButtonPadding, kMenuButtonPadding);
        m_fade = new QVariantAnimation(this);
        m_fade->setDuration(kCrossFadeMs);
        connect(m_fade, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { showOpen(value.toDouble()); });
        connect(controller, &OverlayMenuController::changed, this, [this] {
            AccessibleControl::checkedChanged(this);
            m_fade->stop();
            // Starting from the share now shown, not from 0 or 1, avoids a jump when toggled in
            // mid-fade: at share 0.3, closing runs from 0.3 to 0.
            m_fade->setStartValue(m_openShare);
            m_fade->setEndValue(m_controller->isOpen() ? 1.0 : 0.0);
            m_fade->start();
        });
        showOpen(0.0);
    }

    /// Which icon shows: the menu icon while closed, the close icon while open.
    ZunoGlyph shownGlyph() const { return m_controller->isOpen() ? ZunoGlyph::close : ZunoGlyph::menu; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
        const QRectF box(0.5, 0.5, kIconSize + 2 * kMenuButtonPadding, kIconSize + 2 * kMenuButtonPadding);
        QPainterPath shadow;
        shadow.addRoundedRect(box.translated(0, 2), 8, 8);
        painter.fillPath(shadow, QColor(0, 0, 0, 26));
        QPainterPath face;
        face.addRoundedRect(box, 8, 8);
        QColor fill = scheme.surface;
        fill.setAlphaF(0.9f);
        painter.fillPath(face, fill);
        QColor border = scheme.onSurface;
        border.setAlphaF(0.2f);
        painter.setPen(QPen(border, 1));
        painter.drawPath(face);
    }

    void applyTheme() override {
        // Colouring the icons while painting would ask for another paint at once, for ever.
        for (ZunoSVGIcon* icon : {m_menu, m_close}) {
            icon->setColor(ZunoContextExtension::colorScheme(this).onSurface);
        }
        ZunoWidget::applyTheme();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        // The widget that took the press also gets the release, so checking the position lets the
        // user cancel by dragging off the button.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_controller->toggle();
        }
    }

private:
    void showOpen(double share) {
        m_openShare = share;
        m_menu->setOpacity(1.0 - share);
        m_close->setOpacity(share);
    }

    OverlayMenuController* m_controller;
    ZunoSVGIcon* m_menu = nullptr;
    ZunoSVGIcon* m_close = nullptr;
    QVariantAnimation* m_fade = nullptr;
    double m_openShare = 0;
};

AdaptivePageTemplateWithSidebar::AdaptivePageTemplateWithSidebar(QWidget* navigationShell, QWidget* parent)
    : ZunoWidget(parent), m_shell(navigationShell) {
    setObjectName(QStringLiteral("adaptivePageTemplate"));
    m_shell->setParent(this);
    // setParent() hides a widget, so the shell has to be shown again.
    m_shell->show();
    m_menuController = new OverlayMenuController(this);
    m_menuController->initializeAnimations();
}

AdaptivePageTemplateWithSidebar::~AdaptivePageTemplateWithSidebar() {
    // The shell belongs to the router's shell page, not to this template.
    if (m_shell && m_shell->parentWidget() == this) {
        // TabPage::rebuild() may already have taken the shell back; its parent is then no longer
        // this template and it must stay where it is. Otherwise it is detached here, before the
        // QWidget destructor deletes the remaining children.
        m_shell->setParent(nullptr);
    }
}

QWidget* AdaptivePageTemplateWithSidebar::menuButton() const {
    return m_menuButton;
}

void AdaptivePageTemplateWithSidebar::applyTheme() {
    const bool desktop = LayoutHelper::isDisplayDesktop(this);
    // m_desktop starts false, so the first desktop pass builds the controls and a first mobile
    // pass builds nothing.
    if (desktop != m_desktop || (desktop && !m_menuButton)) {
        m_desktop = desktop;
        // The controller outlives the controls, so it is closed first: a new button starts on the
        // menu icon and would disagree with a controller still open.
        m_menuController->close();
        delete m_menuButton;
        m_menuButton = nullptr;
        delete m_sidebar;
        m_sidebar = nullptr;
        if (desktop) {
            m_menuButton = new MenuButton(m_menuController, this);
            m_sidebar = new WebLeftSidebar(m_menuController, this);
            m_menuButton->show();
            m_sidebar->show();
        }
    }
    layoutChildren();
    ZunoWidget::applyTheme();
}

void AdaptivePageTemplateWithSidebar::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    layoutChildren();
}

void AdaptivePageTemplateWithSidebar::layoutChildren() {
    m_shell->setGeometry(rect());
    if (m_menuButton) {
        m_menuButton->move(kButtonInset, kButtonInset);
        m_menuButton->raise();
    }
    if (m_sidebar) {
        m_sidebar->setGeometry(rect());
        // Raised last, the sidebar stacks above the button as well as the shell.
        m_sidebar->raise();
    }
}
