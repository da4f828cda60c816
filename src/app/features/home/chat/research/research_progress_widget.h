#pragma once

#include "features/home/chat/research/research_vocabulary.h"
#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_widget.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class FrameTicker;
class QLabel;
class QVBoxLayout;
class Timestamp;

/// The live card of a deep-research run: its stages and steps, the share of stages done, the latest live
/// response and the controls to skip the remaining steps or cancel the run.
class ResearchProgressWidget : public ZunoWidget {
    Q_OBJECT

public:
    struct Inputs {
        ResearchStages researchStages = ResearchVocabulary::defaultStages();
        int discoveredSources = 0;
        QStringList stepTitles{};
        int currentStepIndex = -1;
        std::optional<QJsonArray> discoveredSourcesList{};
        bool isCompleted = false;
        bool isActive = false;
        std::optional<QString> currentStepTitle{};
        std::optional<QString> currentStepContent{};
        std::optional<QJsonObject> websocketRawResponse{};

        bool operator==(const Inputs&) const = default;
    };

    struct Callbacks {
        std::function<void(int)> onStepSelected;
        std::function<void()> onSkip;
        std::function<void()> onCancel;
    };

    static constexpr std::chrono::milliseconds kPulseHalfPeriod{1000};
    static constexpr std::chrono::milliseconds kGrowthDuration{1000};
    static constexpr double kPulseMaxScale = 1.3;

    ResearchProgressWidget(Inputs inputs, Callbacks callbacks, Clock* clock = nullptr,
                           QWidget* parent = nullptr);
    ~ResearchProgressWidget() override;

    const Inputs& inputs() const { return m_inputs; }
    /// Shows new inputs; the pulse stops or starts again as the run's state asks.
    void setInputs(Inputs inputs);
    void setCallbacks(Callbacks callbacks);

    bool isPulsing() const;
    /// The dot's scale, 1.0 at rest.
    double pulseScale() const { return m_pulseScale; }
    /// The growth of the progress bar, 0 when first shown and 1 after a second.
    double progressGrowth() const { return m_growth; }

    /// The share of stages done, 0 for no stages.
    static double shareDone(const ResearchStages& stages);
    /// The share as a whole percentage, cut toward zero.
    static int percentage(const ResearchStages& stages);
    /// "Step <n>: <title>", or the title itself when it starts with "Step ".
    static QString chipLabel(const QString& title, int index);
    /// "just now", "<m>m ago" or the clock time (local) of an ISO-8601 text; unparsable text unchanged.
    static QString formatTimestamp(const QString& text, const Timestamp& now);
    static ZunoGlyph stageIcon(const QString& stageName);

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool shouldPulse() const;
    void updatePulse();
    void render();
    QWidget* buildHeader();
    QWidget* buildControls();
    QWidget* buildStepChips();
    QWidget* buildProgress();
    QWidget* buildStages();
    QWidget* buildLiveBox();
    QWidget* buildStatus();
    void openSources();
    Clock& clock() const;

    Inputs m_inputs;
    Callbacks m_callbacks;
    Clock* m_clock;
    std::unique_ptr<FrameTicker> m_pulse;
    std::unique_ptr<FrameTicker> m_growthTicker;
    double m_pulseScale = 1.0;
    double m_growth = 0;
    bool m_growthStarted = false;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
    bool m_rendering = false;
    QWidget* m_bar = nullptr;
    QWidget* m_dot = nullptr;
};
