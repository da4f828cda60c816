#pragma once

#include <QList>
#include <QString>

/// The topics a community post can carry. Posts store and filter them by their display label.
enum class DiscoveryCategory {
    food,
    art,
    coding,
    funny,
    story,
    idea,
    question,
    abstract,
    realistic,
    anime,
    landscape,
    portrait,
    sciFi,
    fantasy,
    cyberpunk,
    nature,
    space,
};

/// Every category in declaration order, the order the filter sheet offers them in.
const QList<DiscoveryCategory>& discoveryCategories();
/// The display label, for example "Sci-Fi".
QString discoveryCategoryLabel(DiscoveryCategory category);
