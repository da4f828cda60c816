/*
 * Stacks the header over the feed's list in one column and lays that column on a dotted
 * background. Scrolling drives the rest: each change of the list's scroll bar is added to a
 * running total, whose negative goes into the offset notifier that the background takes as its
 * shift.
 */
#include "features/discovery/widgets/discovery_content.h"

#include "features/discovery/widgets/post_list_view.h"
#include "features/discovery/widgets/prompts_discovery_content.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_watch.h"
#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"
#include "shared/utils/offset_notifier.h"
#include "shared/widgets/dot_background.h"
#include "shared/widgets/zuno_header.h"

#include <QScrollBar>
#include <QVBoxLayout>

DiscoveryContent::DiscoveryContent(std::shared_ptr<FeedCubit> feed, QWidget* parent) : ZunoWidget(parent) {
    setObjectName(QStringLiteral("discoveryContent"));
    m_offset = new OffsetNotifier({}, this);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ZunoHeader::Options header;
    header.imageUrl = AppConfig::current().value(ConfigKeys::kDiscoveryEmojiUrl);
    m_header = new ZunoHeader(header, column);
    m_header->setObjectName(QStringLiteral("discoveryHeader"));
    new LocalizationWatch(m_header, [this] { m_header->setTitle(AppLocalizations::of(this).discovery()); });
    layout->addWidget(m_header);
    m_content = new PromptsDiscoveryContent(std::move(feed), column);
    layout->addWidget(m_content, 1);
    // Needs the list, so it comes after the content has been built.
    m_header->attachTo(m_content->list());

    QScrollBar* bar = m_content->list()->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
        // Both members start at 0, so the steps add up to the bar's value: 0 to 30 adds 30, then
        // 30 to 10 adds -20, which leaves 10 and a shift of -10.
        m_scrollTotal += value - m_lastScroll;
        m_lastScroll = value;
        m_offset->setValue(QPointF(0, -m_scrollTotal));
    });
    DotBackground::Options dots;
    dots.child = column;
    dots.shift = m_offset;
    auto* background = new DotBackground(dots, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background);
}
