#pragma once

#include <QWidget>

/// The illustration of the onboarding's second page. Its drawing animation needs a state machine
/// "State Machine 1" with the input "trigger" in the animation asset; no asset on this system carries
/// one, so the section shows its space and nothing plays.
class SketchIllustrationSection : public QWidget {
    Q_OBJECT

public:
    static constexpr char kAsset[] = "assets/rive/sketch_illustration.riv";
    static constexpr char kStateMachine[] = "State Machine 1";

    explicit SketchIllustrationSection(QWidget* parent = nullptr);

    /// Whether the drawing animation was started.
    bool isPlaying() const { return m_playing; }

private:
    bool m_playing = false;
};
