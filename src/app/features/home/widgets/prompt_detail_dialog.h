#pragma once

#include "data/models/prompt_model.h"
#include "shared/widgets/zuno_modal_dialog.h"

#include <QCoroTask>
#include <QPointer>

class Clock;
class ElidedLabel;
class QLabel;
class ZunoButton;
class ZunoRouter;

/// One prompt of the library in full, with "Use Prompt", which starts the system-message editor with it,
/// and "Save as Message", which keeps it among the saved snippets.
class PromptDetailDialog : public ZunoModalDialog {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 600;
    static constexpr int kMaxHeight = 700;
    static constexpr double kRadius = 16;

    /// `router` is the navigator the editor opens in; the waits of "Use Prompt" run on `clock`.
    PromptDetailDialog(PromptModel prompt, QPointer<ZunoRouter> router, Clock& clock,
                       QWidget* parent = nullptr);

    /// Shows a new dialog over the window of `context`; completes when it closes.
    static QCoro::Task<> open(QWidget* context, PromptModel prompt, QPointer<ZunoRouter> router,
                              Clock& clock);

    ZunoButton* useButton() const { return m_use; }
    ZunoButton* saveButton() const { return m_save; }

    /// Closes this and every dialog under it, then opens the system-message editor with the prompt.
    void usePrompt();
    /// Stores "act\n\nprompt" as the newest saved snippet and closes; a failure leaves it open.
    QCoro::Task<> saveAsMessage();

protected:
    QWidget* card() const override { return m_card; }
    double cardRadius() const override { return kRadius; }
    void applyTheme() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PromptModel m_prompt;
    QPointer<ZunoRouter> m_router;
    Clock& m_clock;
    QWidget* m_card = nullptr;
    ElidedLabel* m_act = nullptr;
    QLabel* m_contentLabel = nullptr;
    QLabel* m_text = nullptr;
    QWidget* m_textBox = nullptr;
    ZunoButton* m_save = nullptr;
    ZunoButton* m_use = nullptr;
};
