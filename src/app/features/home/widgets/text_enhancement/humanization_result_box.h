#pragma once

#include "data/models/humanization_result.h"
#include "shared/widgets/zuno_widget.h"

#include <QColor>

class QLabel;

/// The check's verdict: the score as "% Human", whether the text reads as written by an AI or a person,
/// and the model's explanation, tinted red below 50, orange below 80 and green from 80.
class HumanizationResultBox : public ZunoWidget {
    Q_OBJECT

public:
    explicit HumanizationResultBox(QWidget* parent = nullptr);

    void setResult(const HumanizationResult& result);
    /// The colour of the verdict for `score`.
    static QColor verdictColor(int score);
    QColor color() const { return verdictColor(m_result.score); }

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;

private:
    HumanizationResult m_result;
    QLabel* m_score = nullptr;
    QLabel* m_verdict = nullptr;
    QLabel* m_explanation = nullptr;
};
