#pragma once

#include "core/models/app_mode.h"
#include "shared/widgets/zuno_scaffold.h"
#include "shared/widgets/zuno_widget.h"
#include "start/router/navigation_shell.h"

#include <QPointer>

class AdaptivePageTemplateWithSidebar;
class MobileBottomNavigationBar;
class TabStateBinding;

/// The tab shell page around the router's navigation shell. On the four tab paths, unless the window mode
/// shows the overlay panel's layout (overlay, voice, loading), it adds the tab scaffold: the sidebar
/// template, and on mobile layout the bottom bar; anywhere else it shows the navigation shell alone.
class TabPage : public ZunoWidget {
    Q_OBJECT

public:
    /// `mode` is the window-mode holder to follow; without one the mode stays normal.
    explicit TabPage(NavigationShell* navigationShell, AppModeNotifier* mode = nullptr,
                     QWidget* parent = nullptr);
    ~TabPage() override;

    NavigationShell* navigationShell() const { return m_shell; }
    /// The tab scaffold while it shows; null otherwise.
    ZunoScaffold* scaffold() const { return m_scaffold; }
    AdaptivePageTemplateWithSidebar* pageTemplate() const { return m_template; }
    MobileBottomNavigationBar* bottomBar() const { return m_bottomBar; }

    /// Whether `path` is exactly one of the four tab paths.
    static bool isTabPagePath(const QString& path);

protected:
    void applyTheme() override;

private:
    enum class Frame { none, desktop, mobile };

    Frame wantedFrame() const;
    void rebuild();

    QPointer<NavigationShell> m_shell;
    QPointer<AppModeNotifier> m_mode;
    QPointer<ZunoScaffold> m_scaffold;
    AdaptivePageTemplateWithSidebar* m_template = nullptr;
    MobileBottomNavigationBar* m_bottomBar = nullptr;
    TabStateBinding* m_binding = nullptr;
    Frame m_frame = Frame::none;
    bool m_built = false;
};
