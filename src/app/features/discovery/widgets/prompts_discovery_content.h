#pragma once

#include "features/discovery/widgets/discovery_overlays.h"
#include "shared/widgets/zuno_widget.h"

#include <QCoroTask>

#include <memory>

class DiscoveryGridView;
class FeedCubit;
class PostListView;
class QLabel;
class QStackedLayout;
class ZunoLoading;
class ZunoTextField;

/// The body of the discovery tab over its feed: the list of posts under a toolbar (search and filter),
/// refreshed by a pull or F5 and loading further pages near its end, and the search mode, a search bar
/// above the picture grid of the same feed.
class PromptsDiscoveryContent : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr double kNextPageAt = 0.8;
    static constexpr int kToolbarHeight = 56;

    explicit PromptsDiscoveryContent(std::shared_ptr<FeedCubit> feed, QWidget* parent = nullptr);

    bool isSearchMode() const { return m_searchMode; }
    /// Shows the search bar and grid, or the list again; leaving asks the feed for the empty search.
    void setSearchMode(bool on);
    /// Reloads the feed from its first page; the indicator stays until that load ended.
    QCoro::Task<> refresh();
    bool isRefreshing() const { return m_refreshing; }

    PostListView* list() const { return m_list; }
    DiscoveryGridView* grid() const { return m_grid; }
    ZunoTextField* searchField() const { return m_field; }
    /// The centred text of a failed first load, empty while another view shows.
    QString errorText() const;
    bool showsSpinner() const;

private:
    void render();
    void search(const QString& text);
    QWidget* makeToolbar();
    QWidget* makeSearchBar();

    std::shared_ptr<FeedCubit> m_feed;
    DiscoveryOverlays::Texts m_texts;
    bool m_searchMode = false;
    bool m_refreshing = false;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_loading = nullptr;
    QLabel* m_error = nullptr;
    PostListView* m_list = nullptr;
    ZunoLoading* m_refreshIndicator = nullptr;
    QWidget* m_search = nullptr;
    ZunoTextField* m_field = nullptr;
    QWidget* m_clear = nullptr;
    DiscoveryGridView* m_grid = nullptr;
};
