#pragma once

#include "data/models/ai_model_parameters.h"
#include "data/models/open_router_model_model.h"
#include "shared/widgets/zuno_widget.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

/// The four generation parameters the panel shows.
enum class ModelParameter { temperature, topP, frequencyPenalty, presencePenalty };

/// An inclusive range of one parameter.
struct ParameterRange {
    double min = 0;
    double max = 1;

    double width() const { return max - min; }
    bool operator==(const ParameterRange&) const = default;
};

/// The ranges of the four parameters, in the order of ModelParameter.
struct ParameterRanges {
    ParameterRange temperature{0, 2};
    ParameterRange topP{0, 1};
    ParameterRange frequencyPenalty{-2, 2};
    ParameterRange presencePenalty{-2, 2};

    const ParameterRange& of(ModelParameter parameter) const;
    bool operator==(const ParameterRanges&) const = default;
};

/// The parameters panel's content: a 260-wide card, scrolling past 800 high, with one slider per
/// parameter whose range follows the selected model. It edits a working copy and reports every step
/// of a drag through `onChanged`.
class ParametersOverlay : public ZunoWidget {
    Q_OBJECT

public:
    using ChangeCallback = std::function<void(const AIModelParameters&)>;

    static constexpr int kWidth = 260;
    static constexpr int kMaxHeight = 800;
    static constexpr int kControlSpacing = 12;
    static constexpr int kPadding = 16;
    static constexpr double kRadius = 16;

    ParametersOverlay(AIModelParameters parameters, ChangeCallback onChanged,
                      std::optional<OpenRouterModelModel> selectedModel, QWidget* parent = nullptr);

    /// A rebuild with the chat state's parameters: parameters that differ by value replace the working copy.
    void setParameters(const AIModelParameters& parameters);
    /// A rebuild with the selected model: the ranges of the new model apply.
    void setSelectedModel(const std::optional<OpenRouterModelModel>& model);
    const AIModelParameters& currentParameters() const { return m_current; }

    /// The ranges for `model`: by the first marker its lower-cased id holds, the defaults without one.
    static ParameterRanges getParameterRanges(const std::optional<OpenRouterModelModel>& model);
    /// 100 for a range up to 1 wide, 200 up to 2, 80 beyond.
    static int calculateDivisions(const ParameterRange& range);
    /// Within the range; a value that is not a number is never valid.
    static bool isParameterValid(double value, const ParameterRange& range);
    /// The badge's text: two decimals on a range up to 2 wide, one on a wider range.
    static QString badgeText(double value, const ParameterRange& range);
    /// "Value must be between " min " and " max, both with one decimal.
    static QString invalidMessage(const ParameterRange& range);
    /// `parameters` with each of the four values that is a number brought into its range.
    static AIModelParameters clampedToRanges(const AIModelParameters& parameters,
                                             const ParameterRanges& ranges);
    static double valueOf(const AIModelParameters& parameters, ModelParameter parameter);
    static QString keyOf(ModelParameter parameter);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;

private:
    class SliderControl;

    void rebuildControls();
    void updateParameters(ModelParameter parameter, double value);
    QString titleOf(ModelParameter parameter) const;

    AIModelParameters m_current;
    ChangeCallback m_onChanged;
    std::optional<OpenRouterModelModel> m_model;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
    QList<SliderControl*> m_controls;
};
