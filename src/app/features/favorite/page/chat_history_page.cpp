/*
 * Wires the saved-chats page together: the constructor takes one cubit from the service container,
 * offers it to child widgets through a scope and hands the same one to the view inside the
 * scaffold.
 */
#include "features/favorite/page/chat_history_page.h"

#include "core/di/service_locator.h"
#include "core/errors/detached_task.h"
#include "core/state/cubit_scope.h"
#include "features/favorite/cubit/chat_history_cubit.h"
#include "features/favorite/widgets/chat_history_view.h"
#include "shared/widgets/zuno_scaffold.h"

#include <QVBoxLayout>

ChatHistoryPage::ChatHistoryPage(const Clock& clock, QWidget* parent)
    : QWidget(parent), m_cubit(serviceLocator().get<ChatHistoryCubit>()) {
    setObjectName(QStringLiteral("chatHistoryPage"));
    (new CubitScope(this))->provide<ChatHistoryCubit>(m_cubit, false);
    // Nothing here waits for the load, so the page is built while its result may still be pending.
    detach(m_cubit->loadSavedChats());
    m_view = new ChatHistoryView(m_cubit, clock);
    ZunoScaffold::Options frame;
    frame.body = m_view;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ZunoScaffold(frame, this));
}

ChatHistoryPage::~ChatHistoryPage() {
    // What is still running ends quietly: a closed holder publishes nothing.
    m_cubit->close();
}
