#pragma once

#include "features/tab/cubit/tab_state.h"
#include "shared/widgets/zuno_widget.h"

#include <QList>
#include <QPointer>

class OverlayMenuController;
class TabStateBinding;
class WebNavigationElement;
class QVBoxLayout;

/// The desktop sidebar: a tap catcher over the page while the panel shows, and the glass panel that
/// slides in from the left with the logo, the product name and one entry per tab.
class WebLeftSidebar : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kPanelWidth = 240;
    static constexpr QMargins kPanelMargins{10, 10, 4, 10};

    explicit WebLeftSidebar(OverlayMenuController* controller, QWidget* parent = nullptr);

    QWidget* panel() const { return m_panel; }
    QWidget* tapCatcher() const { return m_tapCatcher; }
    QList<WebNavigationElement*> entries() const { return m_entries; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render(const TabState& state);
    void place();
    void select(MainTabs tab);

    OverlayMenuController* m_controller;
    QWidget* m_tapCatcher = nullptr;
    QWidget* m_panel = nullptr;
    QVBoxLayout* m_list = nullptr;
    QList<WebNavigationElement*> m_entries;
    TabStateBinding* m_binding = nullptr;
    TabState m_shown;
};
