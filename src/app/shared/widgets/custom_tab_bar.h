#pragma once

#include "platform/time/clock.h"
#include "shared/widgets/liquid_glass_settings.h"
#include "shared/widgets/zuno_widget.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <optional>

class TabController;

/// The compact tab bar of the chat modes: equal buttons on a glass pill, with a pill indicator that
/// slides to the selected tab in 300 ms. It follows `controller` and asks it to move on a tap. For the
/// keyboard it is one tab list: the selected tab is its one Tab stop and the arrows select the others.
class CustomTabBar : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 53;
    static constexpr int kMargin = 4;
    static constexpr int kButtonMargin = 12;
    static constexpr double kGlassRadius = 44;
    static constexpr double kPillRadius = 28;
    static constexpr std::chrono::milliseconds kSlide{300};

    /// `labels` holds one text per tab of `controller`, at least one.
    CustomTabBar(TabController* controller, QStringList labels, QWidget* parent = nullptr,
                 Clock& clock = Clock::system());
    ~CustomTabBar() override;

    int selectedIndex() const { return m_selectedIndex; }
    QStringList labels() const { return m_labels; }
    /// Gives the tabs new texts, one per tab as at construction, on screen and for assistive technologies.
    void setLabels(const QStringList& labels);
    /// The tab button at `index` (objectName "tabButton<index>").
    QWidget* tabButton(int index) const;

    /// The pill's place for tab `index` of `count`: -1 at the start, +1 at the end; a lone tab sits at
    /// the start.
    static double computeAlignment(int index, int count);
    /// The pill's animated place now, and the place it slides to.
    double pillAlignment() const;
    double pillTargetAlignment() const;
    /// The pill's rectangle in this widget's coordinates.
    QRectF pillRect() const;
    /// The area the pill moves in, in this widget's coordinates.
    QRectF pillArea() const;
    /// The glass rectangle, in this widget's coordinates.
    QRectF glassRect() const;

    QColor indicatorColor() const;
    const std::optional<LiquidGlassSettings>& glassSettings() const { return m_glass; }
    /// How often the glass settings were made, for checking that they are reused.
    int glassSettingsMade() const { return m_glassMade; }

protected:
    void applyTheme() override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class TabButton;
    class TabIndicator;

    const LiquidGlassSettings& getOrCreateGlassSettings();
    void select(int index);
    void rebuild();
    void placeIndicator();

    QPointer<TabController> m_controller;
    QStringList m_labels;
    int m_selectedIndex = 0;
    std::optional<LiquidGlassSettings> m_glass;
    QColor m_glassSurface;
    int m_glassMade = 0;
    TabIndicator* m_indicator = nullptr;
    QList<TabButton*> m_buttons;
};
