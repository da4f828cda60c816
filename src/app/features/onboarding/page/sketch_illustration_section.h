#pragma once

#include "features/onboarding/page/eased_transition.h"

#include <QColor>
#include <QList>
#include <QPolygonF>
#include <QSizeF>
#include <QWidget>

class Clock;

/// The illustration of the onboarding's second page: the strokes of a drawing animation asset, drawn
/// once, one after the other, when the section is first shown, scaled to its height (or its width, where
/// that is narrower) and aligned to the bottom centre. The drawing plays only when the asset has the state
/// machine "State Machine 1" with the input "trigger"; an asset that is missing, unreadable or without them
/// raises no error and nothing plays.
class SketchIllustrationSection : public QWidget {
    Q_OBJECT

public:
    static constexpr char kAsset[] = ":/assets/rive/sketch_illustration.riv";
    static constexpr char kStateMachine[] = "State Machine 1";
    static constexpr char kTrigger[] = "trigger";

    explicit SketchIllustrationSection(Clock& clock, const QString& asset = QString::fromLatin1(kAsset),
                                       QWidget* parent = nullptr);

    /// Whether the asset's state machine was found and its trigger set, so the drawing plays.
    bool isTriggered() const { return m_triggered; }
    /// How much of the drawing is drawn, 0 … 1.
    double progress() const { return m_drawing.value(); }
    bool isPlaying() const { return m_drawing.isRunning(); }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Stroke {
        QColor color;
        double width = 1;
        QPolygonF points;
        double length = 0;
    };

    void load(const QString& asset);

    QSizeF m_artboard;
    QList<Stroke> m_strokes;
    double m_totalLength = 0;
    bool m_triggered = false;
    EasedTransition m_drawing;
};
