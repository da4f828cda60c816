#pragma once

#include "data/models/ai_model_parameters.h"
#include "data/models/open_router_model_model.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AnchoredPortal;
class Clock;
class ParametersOverlay;

/// Wraps the parameters button and floats the parameters panel 8 above it while the chat state's flag
/// says so. A press outside the panel calls `onClose`. When the selected model changes, values outside
/// its ranges are brought into them at once, since the gateway refuses them.
class AIParametersPortal : public QWidget {
    Q_OBJECT

public:
    struct Options {
        bool isVisible = false;
        AIModelParameters parameters;
        std::function<void(const AIModelParameters&)> onChanged;
        std::function<void()> onClose;
        /// Taken; drawn unchanged and the panel's anchor.
        QWidget* trigger = nullptr;
        std::optional<OpenRouterModelModel> selectedModel;
    };

    explicit AIParametersPortal(Options options, QWidget* parent = nullptr);
    AIParametersPortal(Options options, Clock& clock, QWidget* parent = nullptr);
    ~AIParametersPortal() override;

    /// A rebuild with the chat state's flag: only a change opens or closes the panel.
    void setVisibleFlag(bool visible);
    void setParameters(const AIModelParameters& parameters);
    void setSelectedModel(const std::optional<OpenRouterModelModel>& model);

    QWidget* trigger() const { return m_trigger; }
    /// The panel while it is on screen; null otherwise.
    ParametersOverlay* overlay() const;
    AnchoredPortal* portal() const { return m_portal; }

private:
    void clampToModelRanges();

    Options m_options;
    QWidget* m_trigger = nullptr;
    AnchoredPortal* m_portal = nullptr;
    QPointer<ParametersOverlay> m_overlay;
};
