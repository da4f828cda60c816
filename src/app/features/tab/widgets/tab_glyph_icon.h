#pragma once

#include "features/tab/cubit/main_tabs.h"

#include <QColor>
#include <QWidget>

/// The icons of the tab navigation: one duotone glyph per tab, plus the menu and close icons of the
/// sidebar's menu button.
enum class TabGlyph { home, chatHistory, discovery, account, menu, close };

TabGlyph glyphOf(MainTabs tab);

/// Draws a TabGlyph: the outline in `color`, the duotone back layer in `secondTone` when it is valid.
class TabGlyphIcon : public QWidget {
    Q_OBJECT

public:
    TabGlyphIcon(TabGlyph glyph, double size, QWidget* parent = nullptr);

    TabGlyph glyph() const { return m_glyph; }
    QColor color() const { return m_color; }
    void setGlyph(TabGlyph glyph);
    void setColors(const QColor& color, const QColor& secondTone);
    /// 0 hides the icon, 1 shows it fully; the menu button cross-fades two icons with it.
    void setOpacity(double opacity);

    static void paintGlyph(QPainter& painter, TabGlyph glyph, const QRectF& box, const QColor& color,
                           const QColor& secondTone);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TabGlyph m_glyph;
    QColor m_color = Qt::white;
    QColor m_secondTone;
    double m_opacity = 1.0;
};
