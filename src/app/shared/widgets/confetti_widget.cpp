/*
 * Throws coloured ellipses over a wrapped widget for a limited time and calls back once after a
 * fixed delay for each start. setPlay() starts a run, the ticker then calls frame(), which moves
 * the particles, drops spent ones, adds bursts and repaints the layer that reads them from the
 * owner. The completion is scheduled on the clock apart from the ticker, so it does not wait for
 * the last particle. The emitters are fixed at the start of a run, colours included.
 */
#include "shared/widgets/confetti_widget.h"

#include "start/theme/colors_extension.h"
#include "start/theme/zuno_context_extension.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace {

using namespace std::chrono_literals;

// How far around its direction a particle may leave.
constexpr double kSpread = 0.35;
// A frame that took longer than three regular ones counts as late and brings no new burst.
constexpr auto kLowFrameRate = 3 * FrameTicker::kFrame;
// Turns an emitter's gravity into pixels per frame squared: with the drag, a particle falls across a
// window in about the three seconds before the completion.
constexpr double kGravityScale = 2.45;

// The toolkit's stock colours that stand in where the theme has no colour of its own.
const QColor kStockGreen = QColor::fromRgb(0x4CAF50);
const QColor kStockBlue = QColor::fromRgb(0x2196F3);
const QColor kStockPink = QColor::fromRgb(0xE91E63);
const QColor kStockOrange = QColor::fromRgb(0xFF9800);
const QColor kStockPurple = QColor::fromRgb(0x9C27B0);
const QColor kStockYellow = QColor::fromRgb(0xFFEB3B);
const QColor kStockRed = QColor::fromRgb(0xF44336);

// Falls back to the stock colour both when there is no extension and when its field holds an
// invalid colour.
QColor pick(const ColorsExtension* colors, QColor ColorsExtension::*field, const QColor& stock) {
    if (colors && (colors->*field).isValid()) {
        return colors->*field;
    }
    return stock;
}

/// Paints the particles over the wrapped content without taking any pointer input.
class ConfettiLayer : public QWidget {
public:
    explicit ConfettiLayer(const SuccessConfettiWidget* owner, QWidget* parent)
        : QWidget(parent), m_owner(owner) {
        // Without this the layer, which covers the whole widget, would take the clicks meant for
        // the content.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_owner->particles().empty()) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (const auto& particle : m_owner->particles()) {
            painter.save();
            // Moving the origin to the particle before rotating makes the ellipse turn about its
            // own centre instead of circling the widget's corner.
            painter.translate(particle.position);
            painter.rotate(particle.angle);
            painter.setBrush(particle.color);
            const QSizeF size = particle.size;
            painter.drawEllipse(QRectF(-size.width() / 2, -size.height() / 2, size.width(), size.height()));
            painter.restore();
        }
    }

private:
    const SuccessConfettiWidget* m_owner;
};

}  // namespace

SuccessConfettiWidget::SuccessConfettiWidget(QWidget* child, bool play, std::function<void()> onComplete,
                                             QWidget* parent, Clock& clock)
    : ZunoWidget(parent),
      m_child(child),
      m_play(play),
      m_onComplete(std::move(onComplete)),
      m_clock(clock),
      m_ticker(clock, [this](std::chrono::milliseconds elapsed,
                             std::chrono::milliseconds sinceLast) { frame(elapsed, sinceLast); }),
      m_random(QRandomGenerator::global()->generate()) {
    setObjectName(QStringLiteral("successConfetti"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_child) {
        layout->addWidget(m_child);
    }
    // The layer stays out of the layout, which would otherwise place it below the content;
    // resizeEvent() gives it its size.
    m_layer = new ConfettiLayer(this, this);
    m_layer->setObjectName(QStringLiteral("confettiLayer"));
    m_layer->raise();
}

SuccessConfettiWidget::~SuccessConfettiWidget() = default;

QList<QColor> SuccessConfettiWidget::topColors(const ColorsExtension* colors) {
    // An invalid stock colour makes a missing turquoise recognisable, so that cyan can be tried
    // before blue. A theme with cyan but no turquoise therefore has cyan twice in the list, which
    // doubles its chance of being drawn.
    QColor second = pick(colors, &ColorsExtension::turquoise, QColor());
    if (!second.isValid()) {
        second = pick(colors, &ColorsExtension::cyan, kStockBlue);
    }
    return {pick(colors, &ColorsExtension::cyan, kStockGreen),
            second,
            pick(colors, &ColorsExtension::mint, kStockPink),
            pick(colors, &ColorsExtension::indigo, kStockOrange),
            pick(colors, &ColorsExtension::orange, kStockPurple),
            pick(colors, &ColorsExtension::pink, kStockYellow),
            pick(colors, &ColorsExtension::red, kStockRed),
            pick(colors, &ColorsExtension::teal, kStockGreen),
            pick(colors, &ColorsExtension::yellow, kStockGreen)};
}

QList<QColor> SuccessConfettiWidget::sideColors(const ColorsExtension* colors) {
    return {pick(colors, &ColorsExtension::mint, kStockGreen),
            pick(colors, &ColorsExtension::cyan, kStockBlue),
            pick(colors, &ColorsExtension::fuchsia, kStockPink),
            pick(colors, &ColorsExtension::orange, kStockOrange),
            pick(colors, &ColorsExtension::pink, kStockPurple),
            pick(colors, &ColorsExtension::yellow, kStockYellow),
            pick(colors, &ColorsExtension::red, kStockRed)};
}

// Directions are radians with y growing downwards, as in widget coordinates: pi / 3 points down
// and to the right, 0 to the right from the left edge, and pi to the left from the right edge.
QList<SuccessConfettiWidget::Emitter> SuccessConfettiWidget::emitters() const {
    const ColorsExtension* colors = ZunoContextExtension::colorExtension(this);
    const QList<QColor> top = topColors(colors);
    const QList<QColor> side = sideColors(colors);
    constexpr double pi = std::numbers::pi;
    return {Emitter{Emitter::Place::topCenter, pi / 3, 50, 0.08, {20, 10}, {20, 12}, top},
            Emitter{Emitter::Place::leftEdge, 0, 30, 0.05, {20, 10}, {30, 15}, side},
            Emitter{Emitter::Place::rightEdge, pi, 30, 0.05, {20, 10}, {20, 12}, side}};
}

void SuccessConfettiWidget::setPlay(bool play) {
    // Only a change from false to true starts a run, so repeating true does not restart it.
    const bool raised = play && !m_play;
    m_play = play;
    if (raised) {
        start();
    }
}

bool SuccessConfettiWidget::isEmitting() const {
    return m_emitting;
}

void SuccessConfettiWidget::start() {
    ++m_playCount;
    // Read again at each start, so a run uses the theme in force when it begins.
    m_emitters = emitters();
    m_emitting = true;
    m_ticker.start();
    // Each start has its own id and entry, so starting again leaves an earlier completion pending
    // and both will call back. The id also lets the task remove its own entry when it fires.
    const int id = m_nextCompletion++;
    m_completions.emplace(id, m_clock.schedule(kCompletionDelay, [this, id] {
        m_completions.erase(id);
        // A copy, and nothing touched after it: the callback may remove this widget.
        if (const auto callback = m_onComplete) {
            callback();
        }
    }));
}

// Worked out from the current size at each burst, so the emitters follow a resize during a run.
QPointF SuccessConfettiWidget::origin(Emitter::Place place) const {
    switch (place) {
        case Emitter::Place::topCenter:
            return {width() / 2.0, 0};
        case Emitter::Place::leftEdge:
            return {0, height() / 2.0};
        case Emitter::Place::rightEdge:
            return {double(width()), height() / 2.0};
    }
    return {};
}

void SuccessConfettiWidget::burst(int emitterIndex, const Emitter& emitter) {
    const QPointF from = origin(emitter.place);
    for (int i = 0; i < emitter.particlesPerBurst; ++i) {
        Particle particle;
        particle.emitter = emitterIndex;
        particle.position = from;
        // The random number is stretched to the range from -1 to 1, so a direction of 0 gives
        // angles between -0.35 and 0.35 radians.
        const double angle = emitter.direction + (m_random.generateDouble() * 2 - 1) * kSpread;
        const double force = kMinForce + m_random.generateDouble() * (kMaxForce - kMinForce);
        particle.velocity = {std::cos(angle) * force, std::sin(angle) * force};
        // One t serves both sides, so they grow together: between 20 by 10 and 30 by 15, a t of
        // 0.5 gives 25 by 12.5.
        const double t = m_random.generateDouble();
        particle.size = {
            emitter.smallest.width() + t * (emitter.largest.width() - emitter.smallest.width()),
            emitter.smallest.height() + t * (emitter.largest.height() - emitter.smallest.height())};
        // The empty list is handled first, as there would be no index to draw from it.
        particle.color = emitter.colors.isEmpty()
                             ? QColor(Qt::white)
                             : emitter.colors.at(int(m_random.bounded(quint32(emitter.colors.size()))));
        particle.angle = m_random.generateDouble() * 360;
        // Between -12 and 12 degrees for each simulation step, so pieces turn either way.
        particle.spin = (m_random.generateDouble() * 2 - 1) * 12;
        m_particles.push_back(particle);
    }
}

void SuccessConfettiWidget::frame(std::chrono::milliseconds elapsed, std::chrono::milliseconds sinceLast) {
    m_emitting = elapsed < kEmission;
    // A late frame is made up for with whole steps, at least one: three frame lengths since the
    // last call give three steps. Repeating the step, rather than scaling it, lets drag and
    // gravity build up as they would have at the full rate.
    const int steps = qMax(1, int(std::lround(double(sinceLast.count()) / FrameTicker::kFrame.count())));
    for (Particle& particle : m_particles) {
        const double gravity = m_emitters.value(particle.emitter).gravity;
        for (int step = 0; step < steps; ++step) {
            // Drag takes a share of the speed before gravity adds a constant, so the fall levels
            // off instead of speeding up without end.
            particle.velocity *= 1 - kDrag;
            particle.velocity.ry() += gravity * kGravityScale;
            particle.position += particle.velocity;
            particle.angle += particle.spin;
        }
        particle.age += sinceLast;
    }
    // The margin lets a piece leave the view completely before it is dropped. Pieces that fly out
    // at the sides or the top are not tested for and go when they fall past this line or outlive
    // their lifetime.
    const double bottom = height() + 40;
    std::erase_if(m_particles, [bottom](const Particle& particle) {
        return particle.position.y() > bottom || particle.age > kParticleLifetime;
    });
    // No new bursts while frames come late, as on a busy machine.
    if (m_emitting && sinceLast <= kLowFrameRate) {
        for (int index = 0; index < m_emitters.size(); ++index) {
            const bool inFlight =
                std::any_of(m_particles.begin(), m_particles.end(),
                            [index](const Particle& particle) { return particle.emitter == index; });
            // An emitter with nothing in flight bursts at once, which covers the first frame of a
            // run; otherwise chance decides. This comes after the removal above, so spent
            // particles no longer count as in flight.
            if (!inFlight || m_random.generateDouble() < kBurstChance) {
                burst(index, m_emitters.at(index));
            }
        }
    }
    // The ticker runs on after the emission ends until the last particle is gone.
    if (!m_emitting && m_particles.empty()) {
        m_ticker.stop();
    }
    // Also needed on the last frame, to wipe the particles just removed.
    m_layer->update();
}

void SuccessConfettiWidget::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    m_layer->setGeometry(rect());
    // Keeps the layer above child widgets added since it was last raised.
    m_layer->raise();
}
