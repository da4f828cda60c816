/*
 * Lays a PromptsBrowser edge to edge in a page widget and hands it the shared HomeCubit. The clock
 * is passed on by address, so it has to stay alive for as long as the browser uses it.
 */
#include "features/home/page/prompts_page.h"

#include "features/home/widgets/prompts_browser.h"

#include "start/router/zuno_router.h"

#include <QVBoxLayout>

PromptsPage::PromptsPage(std::shared_ptr<HomeCubit> home, Clock& clock, QWidget* parent)
    : ZunoWidget(parent) {
    setObjectName(QStringLiteral("promptsPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    PromptsBrowser::Options options;
    options.isPage = true;
    options.onClose = [this] {
        // Looked up at closing time; without a router above the page, closing does nothing.
        if (ZunoRouter* router = ZunoRouter::of(this)) {
            router->pop();
        }
    };
    options.clock = &clock;
    m_browser = new PromptsBrowser(std::move(home), std::move(options), this);
    column->addWidget(m_browser);
}
