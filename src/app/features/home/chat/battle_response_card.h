#pragma once

#include <QWidget>

#include <optional>

/// One of the two answers of a comparison: a pill with "Response A" while the names are hidden, or the
/// model's name (and a trophy for the chosen one) once they are shown, then the answer as Markdown.
class BattleResponseCard final : public QWidget {
    Q_OBJECT

public:
    struct Content {
        /// "A" or "B".
        QString label;
        QString answer;
        std::optional<QString> modelName;
        bool isWinner = false;
        /// The names are shown: a side-by-side comparison, or a battle after the vote.
        bool isOpen = false;
        /// The answer is the engine's failure text rather than a model's answer.
        bool failed = false;
    };

    static constexpr double kCorner = 12;
    static constexpr int kMinimumAnswerHeight = 100;

    explicit BattleResponseCard(const Content& content, QWidget* parent = nullptr);

    const Content& content() const { return m_content; }
    /// Whether the green winner border is drawn.
    bool showsWinnerBorder() const { return m_content.isOpen && m_content.isWinner; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Content m_content;
};
