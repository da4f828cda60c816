#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QJsonArray>
#include <QJsonObject>

class Clock;
class UrlLauncher;

/// The sources a deep-research run discovered, each with its title, address and relevance, to open in
/// the browser or copy.
class ResearchSourcesBottomSheet : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr double kHeightFraction = 0.7;

    /// `launcher` and `clock` may be null for the desktop's own.
    explicit ResearchSourcesBottomSheet(QJsonArray discoveredSourcesList, QWidget* parent = nullptr,
                                        UrlLauncher* launcher = nullptr, Clock* clock = nullptr);

    /// Opens the sheet over the window of `context`; returns at once.
    static void show(QWidget* context, const QJsonArray& sources);

    const QJsonArray& sources() const { return m_sources; }

    /// 70 % of the window's height, whatever the list holds.
    bool hasHeightForWidth() const override { return false; }
    QSize sizeHint() const override;

    /// Green from 0.8, orange from 0.6, the muted colour below.
    static QColor relevanceColor(double relevance, const QWidget* context);
    /// The address's host, or the address unchanged when it has none.
    static QString formatUrl(const QString& address);
    /// The relevance as a whole percentage cut toward zero, "59%" for 0.5999.
    static QString relevanceText(double relevance);

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void render();
    QWidget* buildHeader();
    QWidget* buildEmptyState();
    QWidget* buildSourceItem(const QJsonObject& source, int index);
    void openSource(const QString& address);
    void copyUrl(const QString& address);

    QJsonArray m_sources;
    UrlLauncher* m_launcher;
    Clock* m_clock;
    QWidget* m_body = nullptr;
    bool m_rendering = false;
};
