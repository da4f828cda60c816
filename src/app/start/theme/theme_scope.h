#pragma once

#include "start/theme/zuno_theme_data.h"

#include <QEvent>
#include <QObject>

class QWidget;

/// Sent to every widget below a ThemeScope when its theme changes or its window is resized across one of
/// the widths the kit lays itself out by (600, 700, 840).
class ZunoThemeChangeEvent : public QEvent {
public:
    ZunoThemeChangeEvent() : QEvent(type()) {}
    static QEvent::Type type();
};

/// Holds the theme of a widget tree: ZunoContextExtension finds the scope of the nearest ancestor that
/// has one, and falls back to the dark theme outside every scope.
class ThemeScope : public QObject {
    Q_OBJECT

public:
    /// Attaches the scope to `root` (its parent) with the dark theme, and gives the toolkit's own widgets
    /// below `root` the theme's palette and font.
    explicit ThemeScope(QWidget* root);
    ThemeScope(QWidget* root, ZunoThemeData theme);

    /// The scope that holds `widget`, or nullptr outside every scope.
    static const ThemeScope* find(const QWidget* widget);
    /// The dark theme that widgets outside every scope use.
    static const ZunoThemeData& fallbackTheme();

    const ZunoThemeData& theme() const { return m_theme; }
    void setTheme(ZunoThemeData theme);

    /// Sends ZunoThemeChangeEvent to `root` and every widget below it.
    static void notifyTree(QWidget* root);

Q_SIGNALS:
    void themeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyToRoot();
    int widthClass() const;

    QWidget* m_root;
    ZunoThemeData m_theme;
    int m_widthClass = -1;
};
