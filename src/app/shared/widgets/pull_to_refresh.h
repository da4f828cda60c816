#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <optional>

class QAbstractScrollArea;
class ZunoLoading;

/// Pull-to-refresh for a scroll area on the desktop: a press anywhere in it while it shows its top, then
/// a drag downwards, shows a small spinner below the top edge; releasing past `kTriggerDistance` runs the
/// refresh. It only watches the events, so the widgets under the pointer still get them, but for the
/// release that ends a pull. Keys are the page's: each page that offers a pull gives F5 its own meaning.
class PullToRefresh : public QObject {
    Q_OBJECT

public:
    static constexpr int kTriggerDistance = 80;

    PullToRefresh(QAbstractScrollArea* area, std::function<void()> onRefresh);
    ~PullToRefresh() override;

    /// Whether a pull is being shown now.
    bool isPulling() const { return m_pulling; }
    ZunoLoading* indicator() const { return m_indicator; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isInArea(QObject* watched) const;
    void showPull(int distance);
    void reset();

    QPointer<QAbstractScrollArea> m_area;
    std::function<void()> m_onRefresh;
    ZunoLoading* m_indicator = nullptr;
    std::optional<QPoint> m_pressAt;
    int m_distance = 0;
    bool m_pulling = false;
};
