/*
 * Fills a modal dialog edge to edge with a PromptsBrowser and ties the browser's close callback to
 * the dialog's finish, which lets a coroutine waiting in showPromptsDialog go on.
 */
#include "features/home/widgets/prompts_dialog.h"

#include "features/home/widgets/prompts_browser.h"

#include "shared/services/dialogs.h"
#include "start/router/zuno_router.h"

#include <QPainter>
#include <QVBoxLayout>

PromptsDialog::PromptsDialog(std::shared_ptr<HomeCubit> home, QWidget* context, Clock& clock,
                             UrlLauncher* launcher, QWidget* parent)
    : ZunoModalDialog(parent) {
    setObjectName(QStringLiteral("promptsDialog"));
    setWindowTitle(QStringLiteral("Prompts"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    PromptsBrowser::Options options;
    options.onClose = [this] { finish(QStringLiteral("closed")); };
    // The router is looked up from `context`, not from the dialog, so the prompt's editor opens in
    // the navigator around the caller.
    options.router = ZunoRouter::of(context);
    options.clock = &clock;
    options.launcher = launcher;
    // As a child of the dialog the browser is destroyed with it, so the pointer captured in
    // onClose stays valid for the browser's life.
    m_browser = new PromptsBrowser(std::move(home), std::move(options), this);
    column->addWidget(m_browser);
}

QWidget* PromptsDialog::card() const {
    return m_browser;
}

void PromptsDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), cardColor());
}

QCoro::Task<> showPromptsDialog(QWidget* context, std::shared_ptr<HomeCubit> home, Clock& clock,
                                UrlLauncher* launcher) {
    co_await Dialogs::show(context, new PromptsDialog(std::move(home), context, clock, launcher));
}
