#pragma once

#include "features/tab/cubit/tab_state.h"
#include "shared/widgets/zuno_widget.h"

#include <QList>

class TabStateBinding;

/// The mobile tab bar: one icon-only entry per tab of the state's mobileTabs, the current one highlighted;
/// nothing at all with fewer than two entries.
class MobileBottomNavigationBar : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 64;
    static constexpr int kIconSize = 24;
    static constexpr QRgb kBackground = 0xFF0E0E0E;

    explicit MobileBottomNavigationBar(QWidget* parent = nullptr);

    /// The entry buttons in bar order; empty when the bar shows nothing.
    QList<QWidget*> entries() const { return m_entries; }
    int selectedIndex() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void render(const TabState& state);
    void select(int index);

    TabStateBinding* m_binding = nullptr;
    QList<QWidget*> m_entries;
    TabState m_shown;
};
