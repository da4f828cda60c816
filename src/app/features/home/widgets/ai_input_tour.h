#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QList>
#include <QPointer>
#include <QString>

class QLabel;
class ShowcaseScope;

/// The input bar's guided tour, drawn as a layer over the whole window: the window dimmed but for a
/// rounded cut-out around the step's control, and above the control a tooltip with the step's title and
/// description and the step navigation. It follows the tour scope's steps and goes when the tour ends.
class AIInputTour : public ZunoWidget {
    Q_OBJECT

public:
    struct Step {
        QPointer<QWidget> target;
        QString title;
        QString description;
    };

    static constexpr int kDimAlpha = 115;
    static constexpr double kCutOutRadius = 8;
    static constexpr int kCutOutPadding = 4;
    static constexpr int kTooltipWidth = 300;

    /// Runs `steps` (those whose control is shown) on `scope` over the window of `context`; the layer
    /// deletes itself when the tour ends, giving the keyboard back to what had it, else to `focusAfter`.
    /// Returns null when no step's control is shown.
    static AIInputTour* start(QWidget* context, ShowcaseScope* scope, const QList<Step>& steps,
                              QWidget* focusAfter = nullptr);

    /// Ends every tour running over `window`, as Escape would: something that needs the user's press
    /// now shows there, and the tour's layer takes every press.
    static void endOver(QWidget* window);

    const QList<Step>& steps() const { return m_steps; }
    int currentStep() const;
    /// The cut-out of the current step, in the layer's coordinates.
    QRect cutOut() const;
    QWidget* tooltip() const { return m_tooltip; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    AIInputTour(QWidget* window, ShowcaseScope* scope, QList<Step> steps, QWidget* focusAfter);
    void showStep(int step);
    void placeTooltip();

    QPointer<ShowcaseScope> m_scope;
    QList<Step> m_steps;
    QWidget* m_tooltip = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_description = nullptr;
    QWidget* m_navigation = nullptr;
};
