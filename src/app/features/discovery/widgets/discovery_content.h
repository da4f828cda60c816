#pragma once

#include "shared/widgets/zuno_widget.h"

#include <memory>

class FeedCubit;
class OffsetNotifier;
class PromptsDiscoveryContent;
class ZunoHeader;

/// The discovery tab's page body: the floating "Discovery" header above the feed, over dots that move
/// with the list as it scrolls.
class DiscoveryContent : public ZunoWidget {
    Q_OBJECT

public:
    explicit DiscoveryContent(std::shared_ptr<FeedCubit> feed, QWidget* parent = nullptr);

    ZunoHeader* header() const { return m_header; }
    PromptsDiscoveryContent* content() const { return m_content; }
    OffsetNotifier* dotOffset() const { return m_offset; }

private:
    ZunoHeader* m_header = nullptr;
    PromptsDiscoveryContent* m_content = nullptr;
    OffsetNotifier* m_offset = nullptr;
    /// The list's scrolling so far, added up from its steps.
    double m_scrollTotal = 0;
    int m_lastScroll = 0;
};
