/*
 * Starts both of the feed holder's loads without waiting for them, then wraps one content widget,
 * which shares that holder, in a scaffold that fills the page.
 */
#include "features/discovery/page/discovery_page.h"

#include "core/di/service_locator.h"
#include "core/errors/detached_task.h"
#include "data/repositories/supabase_community_repository.h"
#include "features/community/logic/feed_cubit.h"
#include "features/discovery/widgets/discovery_content.h"
#include "shared/widgets/zuno_scaffold.h"

#include <QVBoxLayout>

DiscoveryPage::DiscoveryPage(QWidget* parent)
    : QWidget(parent),
      m_cubit(std::make_shared<FeedCubit>(serviceLocator().get<SupabaseCommunityRepository>())) {
    setObjectName(QStringLiteral("discoveryPage"));
    // Detached, because a constructor cannot await; results arrive through the holder after the
    // content has been built over it.
    detach(m_cubit->loadPosts());
    detach(m_cubit->loadHashtags());
    m_content = new DiscoveryContent(m_cubit);
    ZunoScaffold::Options frame;
    frame.body = m_content;
    auto* layout = new QVBoxLayout(this);
    // Without this the layout's default margins would inset the scaffold.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ZunoScaffold(frame, this));
}

DiscoveryPage::~DiscoveryPage() {
    // What is still running ends quietly: a closed holder publishes nothing.
    m_cubit->close();
}
