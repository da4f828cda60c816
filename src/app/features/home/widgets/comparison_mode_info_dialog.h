#pragma once

#include "shared/widgets/zuno_modal_dialog.h"

class QLabel;

/// The special answer modes a banner can stand for.
enum class ComparisonMode { battle, sideBySide, deepResearch };

/// The information dialog of a special mode: its title, description and a tinted "How it works:" panel
/// of four steps, with the mode's exit action and "Got it". Show it through Dialogs::show; it closes
/// with kExitAction, kGotItAction or, on a tap outside, the empty id.
class ComparisonModeInfoDialog : public ZunoModalDialog {
    Q_OBJECT

public:
    static constexpr char kExitAction[] = "exit";
    static constexpr char kGotItAction[] = "gotIt";

    explicit ComparisonModeInfoDialog(ComparisonMode mode, QWidget* parent = nullptr);

protected:
    QWidget* card() const override { return m_card; }
    double cardRadius() const override;
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_card = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_description = nullptr;
    QWidget* m_panel = nullptr;
    QLabel* m_howItWorks = nullptr;
    QLabel* m_steps = nullptr;
    QLabel* m_exit = nullptr;
    QLabel* m_gotIt = nullptr;
};
