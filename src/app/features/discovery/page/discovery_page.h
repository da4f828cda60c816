#pragma once

#include <QWidget>

#include <memory>

class DiscoveryContent;
class FeedCubit;

/// The discovery tab: a feed holder of its own over the container's community repository, loading the
/// first page and the trending hashtags at once, with the discovery content as the page body at every
/// width, so a resize keeps the feed, its search and its filters. The holder is closed with the page.
class DiscoveryPage : public QWidget {
    Q_OBJECT

public:
    explicit DiscoveryPage(QWidget* parent = nullptr);
    ~DiscoveryPage() override;

    FeedCubit& cubit() const { return *m_cubit; }
    DiscoveryContent* content() const { return m_content; }

private:
    std::shared_ptr<FeedCubit> m_cubit;
    DiscoveryContent* m_content = nullptr;
};
