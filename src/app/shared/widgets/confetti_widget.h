#pragma once

#include "platform/time/clock.h"
#include "shared/utils/frame_ticker.h"
#include "shared/widgets/zuno_widget.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRandomGenerator>
#include <QSizeF>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

struct ColorsExtension;

/// Bursts confetti over `child` from the top centre and the middles of both sides when the play flag goes
/// from not raised to raised: 600 ms of emission, the particles in flight finishing their fall, and the
/// completion callback 3 s after the start while the widget still exists.
class SuccessConfettiWidget : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kEmission{600};
    static constexpr std::chrono::milliseconds kCompletionDelay{3000};
    /// The longest a particle stays in flight, so a burst always ends.
    static constexpr std::chrono::milliseconds kParticleLifetime{8000};

    /// One emitter's settings; directions in radians, 0 pointing right, turning clockwise on screen.
    struct Emitter {
        enum class Place { topCenter, leftEdge, rightEdge };
        Place place = Place::topCenter;
        double direction = 0;
        int particlesPerBurst = 0;
        double gravity = 0;
        QSizeF smallest;
        QSizeF largest;
        QList<QColor> colors;
    };

    struct Particle {
        int emitter = 0;
        QPointF position;
        QPointF velocity;
        QSizeF size;
        QColor color;
        double angle = 0;
        double spin = 0;
        std::chrono::milliseconds age{0};
    };

    static constexpr double kBurstChance = 0.05;
    static constexpr double kDrag = 0.05;
    static constexpr double kMinForce = 5;
    static constexpr double kMaxForce = 20;

    SuccessConfettiWidget(QWidget* child, bool play, std::function<void()> onComplete,
                          QWidget* parent = nullptr, Clock& clock = Clock::system());
    ~SuccessConfettiWidget() override;

    /// The new value of the play flag; a change from not raised to raised starts a burst.
    void setPlay(bool play);
    bool play() const { return m_play; }

    /// Whether the emitters are still emitting (the first 600 ms of a burst).
    bool isEmitting() const;
    /// Whether anything is still moving: emission or particles in flight.
    bool isAnimating() const { return m_ticker.isRunning(); }
    /// How many bursts were started.
    int playCount() const { return m_playCount; }
    const std::vector<Particle>& particles() const { return m_particles; }
    /// The three emitters, their colours from the theme of this widget.
    QList<Emitter> emitters() const;

    /// The nine colours of the top emitter, from `colors` or the stock colours where it has none.
    static QList<QColor> topColors(const ColorsExtension* colors);
    /// The seven colours of the side emitters.
    static QList<QColor> sideColors(const ColorsExtension* colors);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void start();
    void frame(std::chrono::milliseconds elapsed, std::chrono::milliseconds sinceLast);
    void burst(int emitterIndex, const Emitter& emitter);
    QPointF origin(Emitter::Place place) const;

    QWidget* m_child;
    bool m_play;
    std::function<void()> m_onComplete;
    Clock& m_clock;
    FrameTicker m_ticker;
    QWidget* m_layer = nullptr;
    std::vector<Particle> m_particles;
    std::map<int, std::unique_ptr<ScheduledCall>> m_completions;
    int m_nextCompletion = 0;
    QList<Emitter> m_emitters;
    QRandomGenerator m_random;
    int m_playCount = 0;
    bool m_emitting = false;
};
