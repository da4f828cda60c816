#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class FeedCubit;
class QScrollArea;
class QVBoxLayout;

/// One filtered list of published posts under a title: an author's posts, their recipes or the posts
/// the user liked. It shows the first page of its own feed holder.
class ProfileFeedPage : public ZunoWidget {
    Q_OBJECT

public:
    struct Filter {
        QString title = QStringLiteral("Feed");
        std::optional<QString> userId{};
        std::optional<QString> mode{};
        bool onlyLiked = false;
        bool onlyBookmarked = false;

        /// Reads "title", "userId", "mode", "onlyLiked" and "onlyBookmarked" of a navigation's extra map;
        /// what is missing keeps its default.
        static Filter fromExtra(const QVariant& extra);
    };

    explicit ProfileFeedPage(Filter filter, QWidget* parent = nullptr);
    ~ProfileFeedPage() override;

    const Filter& filter() const { return m_filter; }
    FeedCubit& cubit() const { return *m_cubit; }

protected:
    void applyTheme() override;

private:
    void render();

    Filter m_filter;
    std::shared_ptr<FeedCubit> m_cubit;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_feed = nullptr;
};
