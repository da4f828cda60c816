/*
 * Gives up this object's shares of its three links; a repeated call changes nothing.
 */
#include "data/services/web_deep_research_data_source.h"

void WebDeepResearchDataSource::cleanup() {
    m_client.reset();
    m_channel.reset();
    m_run.reset();
}
