#include "features/tab/page/tab_page.h"

#include "features/tab/router_helper.h"
#include "features/tab/widgets/adaptive_page_template_with_sidebar.h"
#include "features/tab/widgets/mobile_bottom_navigation_bar.h"
#include "features/tab/widgets/tab_state_binding.h"
#include "shared/widgets/zuno_scaffold.h"
#include "start/router/navigation_shell.h"
#include "start/theme/layout_helper.h"

#include <QVBoxLayout>

TabPage::TabPage(NavigationShell* navigationShell, AppModeNotifier* mode, QWidget* parent)
    : ZunoWidget(parent), m_shell(navigationShell), m_mode(mode) {
    setObjectName(QStringLiteral("tabPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_shell->setParent(this);
    connect(m_shell, &NavigationShell::locationChanged, this, &TabPage::rebuild);
    if (m_mode) {
        connect(m_mode, &AppModeNotifier::changed, this, &TabPage::rebuild);
    }
    // Follows the tab state as the scaffold's parts do.
    m_binding = new TabStateBinding(this, [this](const TabState&) { update(); });
    rebuild();
}

TabPage::~TabPage() {
    // The scaffold goes first so that the template lets go of the shell, which goes with this page: the
    // tabs' pages and what they run end with the window.
    delete m_scaffold;
    delete m_shell;
}

bool TabPage::isTabPagePath(const QString& path) {
    return RouterHelper::tabFromPath(path).has_value();
}

TabPage::Frame TabPage::wantedFrame() const {
    // The panel's layouts go without the frame. Tray mode keeps it: the view is off screen then, until the
    // host brings the main window back by itself (for a later start of the program, the sign-in callback
    // among them), which the App hears only as "no overlay", so the mode stays tray while the window shows.
    const AppMode mode = m_mode ? m_mode->value() : AppMode::normal;
    const bool panelLayout = mode == AppMode::overlay || mode == AppMode::voice || mode == AppMode::loading;
    if (panelLayout || !m_shell || !isTabPagePath(m_shell->currentState().path)) {
        return Frame::none;
    }
    return LayoutHelper::isDisplayMobile(this) ? Frame::mobile : Frame::desktop;
}

void TabPage::applyTheme() {
    rebuild();
    ZunoWidget::applyTheme();
}

void TabPage::rebuild() {
    const Frame frame = wantedFrame();
    if (m_built && frame == m_frame) {
        return;
    }
    m_built = true;
    m_frame = frame;
    if (m_scaffold) {
        m_shell->setParent(this);
        m_scaffold->hide();
        // A tap inside the old scaffold may have started this: let it finish first.
        m_scaffold->deleteLater();
        m_scaffold = nullptr;
        m_template = nullptr;
        m_bottomBar = nullptr;
    }
    if (frame == Frame::none) {
        layout()->addWidget(m_shell);
        m_shell->show();
        return;
    }
    m_template = new AdaptivePageTemplateWithSidebar(m_shell);
    m_bottomBar = frame == Frame::mobile ? new MobileBottomNavigationBar : nullptr;
    ZunoScaffold::Options options;
    options.body = m_template;
    options.bottomNavigationBar = m_bottomBar;
    options.resizeToAvoidBottomInset = true;
    m_scaffold = new ZunoScaffold(options, this);
    layout()->addWidget(m_scaffold);
    m_scaffold->show();
}
