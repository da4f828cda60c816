#pragma once

#include "core/links/app_links.h"

#include "engine/event_subscription.h"

#include <memory>

class BinaryMessenger;

/// The links the host receives for the app's URL scheme, over the event channel "com.halvora/links": one
/// text event per link, the start link first.
class ChannelAppLinks final : public AppLinks {
    Q_OBJECT

public:
    static constexpr char kEventChannel[] = "com.halvora/links";

    /// Starts listening at once.
    explicit ChannelAppLinks(BinaryMessenger& messenger, QObject* parent = nullptr);
    ~ChannelAppLinks() override;

private:
    std::unique_ptr<EventSubscription> m_events;
};
