/*
 * Builds its own repository and data source on construction and passes disposal down to them.
 */
#include "data/services/web_deep_research_service.h"

#include "data/services/web_deep_research_data_source.h"
#include "data/services/web_deep_research_repository.h"

WebDeepResearchService::WebDeepResearchService(const std::optional<QString>& /*baseUrl*/)
    : m_repository(
          std::make_unique<WebDeepResearchRepository>(std::make_shared<WebDeepResearchDataSource>())) {}

// Defaulted here, where the repository's type is complete; unique_ptr needs the full type to
// delete it.
WebDeepResearchService::~WebDeepResearchService() = default;

void WebDeepResearchService::dispose() {
    m_repository->dispose();
}
