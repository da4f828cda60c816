/*
 * Puts a page's title, actions and back control into the shared mobile app bar, and can frame a
 * whole page with that bar over a body. The back control looks up the router when it is pressed
 * and does nothing if there is none.
 */
#include "features/community/ui/widgets/community_app_bar.h"

#include "shared/widgets/zuno_scaffold.h"
#include "start/router/zuno_router.h"
#include "start/theme/zuno_context_extension.h"

#include <QLabel>
#include <QVBoxLayout>

CommunityAppBar::CommunityAppBar(const QString& title, QList<QWidget*> actions, QWidget* parent)
    : ZunoMobileAppBar(
          new QLabel(title),
          [this] {
              if (ZunoRouter* router = ZunoRouter::of(this)) {
                  router->pop();
              }
          },
          std::move(actions), ZunoGlyph::back, parent) {
    titleLabel()->setTextFormat(Qt::PlainText);
    titleLabel()->setObjectName(QStringLiteral("communityPageTitle"));
    // During the base constructor a virtual call cannot reach this class's override, so the title
    // gets its font and colour here.
    applyTheme();
}

CommunityAppBar* CommunityAppBar::frame(QWidget* page, QWidget* body, const QString& title,
                                        QList<QWidget*> actions) {
    auto* bar = new CommunityAppBar(title, std::move(actions));
    ZunoScaffold::Options frame;
    frame.body = body;
    frame.appBar = bar;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ZunoScaffold(frame, page));
    return bar;
}

// The cast holds because the constructor passes a QLabel as the title.
QLabel* CommunityAppBar::titleLabel() const {
    return static_cast<QLabel*>(title());
}

void CommunityAppBar::applyTheme() {
    titleLabel()->setFont(ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).bodyLarge));
    titleLabel()->setStyleSheet(
        QStringLiteral("color: %1;").arg(ZunoContextExtension::colorScheme(this).onSurface.name()));
    ZunoMobileAppBar::applyTheme();
}
