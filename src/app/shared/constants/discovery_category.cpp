/*
 * Maps discovery categories to their display labels. One constant table serves both functions: the
 * list takes its categories from it once, on the first call, and the label lookup uses the
 * enumerator's value as an index.
 */
#include "shared/constants/discovery_category.h"

#include <array>
#include <utility>

namespace {

// The rows must follow the enum's declaration order, with one for each enumerator: sciFi has the
// value 12, so "Sci-Fi" must be row 12, counted from 0. A swapped row would give wrong labels
// without any error.
constexpr std::array kDiscoveryCategoryLabels{
    std::pair{DiscoveryCategory::food, "Food"},           std::pair{DiscoveryCategory::art, "Art"},
    std::pair{DiscoveryCategory::coding, "Coding"},       std::pair{DiscoveryCategory::funny, "Funny"},
    std::pair{DiscoveryCategory::story, "Story"},         std::pair{DiscoveryCategory::idea, "Idea"},
    std::pair{DiscoveryCategory::question, "Question"},   std::pair{DiscoveryCategory::abstract, "Abstract"},
    std::pair{DiscoveryCategory::realistic, "Realistic"}, std::pair{DiscoveryCategory::anime, "Anime"},
    std::pair{DiscoveryCategory::landscape, "Landscape"}, std::pair{DiscoveryCategory::portrait, "Portrait"},
    std::pair{DiscoveryCategory::sciFi, "Sci-Fi"},        std::pair{DiscoveryCategory::fantasy, "Fantasy"},
    std::pair{DiscoveryCategory::cyberpunk, "Cyberpunk"}, std::pair{DiscoveryCategory::nature, "Nature"},
    std::pair{DiscoveryCategory::space, "Space"},
};

}  // namespace

const QList<DiscoveryCategory>& discoveryCategories() {
    static const QList<DiscoveryCategory> categories = [] {
        QList<DiscoveryCategory> all;
        for (const auto& [category, label] : kDiscoveryCategoryLabels) {
            all.append(category);
        }
        return all;
    }();
    return categories;
}

QString discoveryCategoryLabel(DiscoveryCategory category) {
    // at() throws std::out_of_range for a value beyond the table.
    return QLatin1String(kDiscoveryCategoryLabels.at(static_cast<std::size_t>(category)).second);
}
