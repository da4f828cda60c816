#pragma once

#include "features/tab/cubit/main_tabs.h"
#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_widget.h"

#include <functional>

class QLabel;
class ZunoSVGIcon;

/// One entry of the desktop sidebar: the tab's icon and title, highlighted when it is the current tab.
class WebNavigationElement : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 40;

    WebNavigationElement(ZunoGlyph icon, std::function<void()> onTap, MainTabs tab, bool isCurrent,
                         QWidget* parent = nullptr);

    MainTabs tab() const { return m_tab; }
    bool isCurrent() const { return m_isCurrent; }
    void setCurrent(bool current);
    QString title() const;

protected:
    void applyTheme() override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onTap;
    MainTabs m_tab;
    bool m_isCurrent;
    ZunoSVGIcon* m_icon = nullptr;
    QLabel* m_title = nullptr;
};
