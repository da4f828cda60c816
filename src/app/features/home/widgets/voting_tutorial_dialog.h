#pragma once

#include "shared/widgets/zuno_modal_dialog.h"

#include <QCoroTask>

class QLabel;
class ZunoButton;

/// One page that explains how the two answers of a comparison are voted on: a picture of the vote bar,
/// the tie and both-bad choices, and "Got it", which closes it like a tap outside does.
class VotingTutorialDialog : public ZunoModalDialog {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 400;
    static constexpr double kRadius = 28;
    /// The tie pill's blue, which also tints the picture's panel, and the both-bad pill's red.
    static constexpr QRgb kTieBlue = 0xFF3B5998;
    static constexpr QRgb kBothBadRed = 0xFFE74C3C;

    /// `parent` (or the window it is shown in) must lie in a localization scope.
    explicit VotingTutorialDialog(QWidget* parent = nullptr);

    /// Shows a new dialog over the window of `context` through Dialogs; completes when it closes.
    static QCoro::Task<> open(QWidget* context);

protected:
    QWidget* card() const override { return m_card; }
    double cardRadius() const override { return kRadius; }
    void applyTheme() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildTexts();

    QWidget* m_card;
    QLabel* m_title = nullptr;
    QLabel* m_description = nullptr;
    QList<QLabel*> m_voteBoxes;
    QList<QLabel*> m_pillTexts;
    QWidget* m_votePanel = nullptr;
    QWidget* m_voteBar = nullptr;
    ZunoButton* m_gotIt = nullptr;
};
