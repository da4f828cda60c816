#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QPointer>

class OverlayMenuController;
class WebLeftSidebar;
class QVariantAnimation;

/// The page area of the tab scaffold. On desktop layout it adds the floating menu button at the top left
/// and the sidebar above everything; on mobile layout it shows the page alone.
class AdaptivePageTemplateWithSidebar : public ZunoWidget {
    Q_OBJECT

public:
    explicit AdaptivePageTemplateWithSidebar(QWidget* navigationShell, QWidget* parent = nullptr);
    ~AdaptivePageTemplateWithSidebar() override;

    OverlayMenuController* menuController() const { return m_menuController; }
    /// Null on mobile layout.
    QWidget* menuButton() const;
    WebLeftSidebar* sidebar() const { return m_sidebar; }

protected:
    void applyTheme() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChildren();

    QPointer<QWidget> m_shell;
    OverlayMenuController* m_menuController = nullptr;
    class MenuButton* m_menuButton = nullptr;
    WebLeftSidebar* m_sidebar = nullptr;
    bool m_desktop = false;
};
