#pragma once

#include "shared/widgets/zuno_modal_dialog.h"

#include <QCoroTask>

#include <memory>

class Clock;
class HomeCubit;
class PromptsBrowser;
class UrlLauncher;

/// The prompt library over the whole window, without inset: the browser with a cross that closes it.
class PromptsDialog : public ZunoModalDialog {
    Q_OBJECT

public:
    /// `context` is inside the navigator the detail's "Use Prompt" opens the editor in.
    PromptsDialog(std::shared_ptr<HomeCubit> home, QWidget* context, Clock& clock, UrlLauncher* launcher,
                  QWidget* parent = nullptr);

    PromptsBrowser* browser() const { return m_browser; }

protected:
    QWidget* card() const override;
    double cardRadius() const override { return 0; }
    /// The whole window in the card's colour, without the outline a raised card has.
    void paintEvent(QPaintEvent* event) override;

private:
    PromptsBrowser* m_browser = nullptr;
};

/// Shows the prompt library over the window of `context`, on the chat engine `home`; completes when it
/// closes.
QCoro::Task<> showPromptsDialog(QWidget* context, std::shared_ptr<HomeCubit> home, Clock& clock,
                                UrlLauncher* launcher = nullptr);
