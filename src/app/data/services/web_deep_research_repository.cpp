/*
 * Passes disposal on to the data source it shares, which must not be null when dispose is called.
 */
#include "data/services/web_deep_research_repository.h"

#include "data/services/web_deep_research_data_source.h"

WebDeepResearchRepository::WebDeepResearchRepository(std::shared_ptr<WebDeepResearchDataSource> dataSource)
    : m_dataSource(std::move(dataSource)) {}

void WebDeepResearchRepository::dispose() {
    m_dataSource->cleanup();
}
