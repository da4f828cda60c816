/*
 * Holds the parameters and the selected model in m_options and hands them to a panel that exists
 * only while the portal's layer does. Each opening builds a new panel from m_options; the setters
 * update m_options first and then the open panel, if there is one. An edit made in the panel goes
 * straight to onChanged and reaches m_options only when the owner passes it back through
 * setParameters. Clamping runs once after construction and again on each change of model.
 */
#include "features/home/widgets/ai_parameters_portal.h"

#include "features/home/widgets/anchored_portal.h"
#include "features/home/widgets/parameters_overlay.h"
#include "platform/time/clock.h"

#include <QVBoxLayout>

AIParametersPortal::AIParametersPortal(Options options, QWidget* parent)
    : AIParametersPortal(std::move(options), Clock::system(), parent) {}

AIParametersPortal::AIParametersPortal(Options options, Clock& clock, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("aiParametersPortal"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_trigger = m_options.trigger ? m_options.trigger : new QWidget;
    layout->addWidget(m_trigger);
    // The layout has made the trigger a child of this widget, so m_trigger is the pointer to use
    // from here on.
    m_options.trigger = nullptr;

    AnchoredPortal::Options portal;
    portal.placement = AnchoredPortal::Placement::above;
    portal.onDismiss = [this] {
        if (m_options.onClose) {
            m_options.onClose();
        }
    };
    // Runs at every opening, so it reads m_options as it is then, not as it was at construction.
    portal.buildCard = [this](QWidget* layer) {
        m_overlay =
            new ParametersOverlay(m_options.parameters, m_options.onChanged, m_options.selectedModel, layer);
        return m_overlay.data();
    };
    portal.cardRadius = ParametersOverlay::kRadius;
    m_portal = new AnchoredPortal(this, std::move(portal), m_options.isVisible, clock);
    // After construction, so the chat state is not changed while the input bar builds this portal.
    QMetaObject::invokeMethod(
        this, [this] { clampToModelRanges(); }, Qt::QueuedConnection);
}

AIParametersPortal::~AIParametersPortal() = default;

void AIParametersPortal::setVisibleFlag(bool visible) {
    m_options.isVisible = visible;
    m_portal->setVisibleFlag(visible);
}

void AIParametersPortal::setParameters(const AIModelParameters& parameters) {
    m_options.parameters = parameters;
    if (m_overlay) {
        m_overlay->setParameters(parameters);
    }
}

void AIParametersPortal::setSelectedModel(const std::optional<OpenRouterModelModel>& model) {
    if (model == m_options.selectedModel) {
        return;
    }
    // Stored before the clamp, which takes its ranges from m_options.
    m_options.selectedModel = model;
    if (m_overlay) {
        m_overlay->setSelectedModel(model);
    }
    clampToModelRanges();
}

ParametersOverlay* AIParametersPortal::overlay() const {
    // A closed layer is deleted later, so m_overlay can outlive it for a moment; the layer
    // decides.
    return m_portal->layer() ? m_overlay.data() : nullptr;
}

void AIParametersPortal::clampToModelRanges() {
    const AIModelParameters clamped = ParametersOverlay::clampedToRanges(
        m_options.parameters, ParametersOverlay::getParameterRanges(m_options.selectedModel));
    // Values already in range end here, so onChanged hears only of real corrections.
    if (clamped == m_options.parameters) {
        return;
    }
    setParameters(clamped);
    if (m_options.onChanged) {
        m_options.onChanged(clamped);
    }
}
