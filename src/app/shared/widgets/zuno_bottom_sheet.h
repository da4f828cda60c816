#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QPointer>
#include <QVariant>

#include <optional>

class QVariantAnimation;

/// A modal sheet over the whole window (below the window's toasts): a dimmed backdrop and a panel along
/// the bottom edge with rounded top corners holding one content widget. A tap on the backdrop, Escape or
/// dragging the panel down by its drag handle closes it with false; its content closes it with finish().
class ZunoBottomSheet : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr double kRadius = 16;
    static constexpr int kSpringBackMs = 200;

    struct Options {
        QString objectName;
        /// The most of the window's height the panel takes; it takes less when its content needs less.
        double maxHeightFraction = 0.9;
        /// The panel paints nothing itself; its content draws its own background.
        bool transparent = false;
        /// A part of the content by which the panel can be dragged down: released past a quarter of the
        /// panel's height it closes the sheet, nearer it springs back.
        QPointer<QWidget> dragHandle{};
    };

    /// Shows `content` (taken) over the window of `context`; returns the sheet, or null when `context`
    /// has no window.
    static ZunoBottomSheet* show(QWidget* context, QWidget* content, Options options);

    QWidget* content() const { return m_content; }
    /// The panel's place in the sheet.
    QRect panelGeometry() const;

    /// Closes with `answer`; only the first call counts.
    void finish(bool answer);
    /// Closes with true and `result`, which result() then gives; only the first close counts.
    void finishWith(const QVariant& result);
    /// The value the sheet was closed with through finishWith; invalid otherwise.
    const QVariant& result() const { return m_result; }

    /// The sheet whose content holds `widget`; null outside every sheet.
    static ZunoBottomSheet* of(const QWidget* widget);

Q_SIGNALS:
    void finished(bool answer);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ZunoBottomSheet(QWidget* content, Options options, QWidget* window);
    void placePanel();
    bool followDrag(QEvent* event);

    Options m_options;
    QWidget* m_content;
    bool m_finished = false;
    QVariant m_result;
    /// Where a drag by the handle started, in the sheet's coordinates, while one goes on.
    std::optional<double> m_dragStart;
    /// How far the panel is pulled down.
    double m_dragOffset = 0;
    QVariantAnimation* m_springBack = nullptr;
};
