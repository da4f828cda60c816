#pragma once

#include <memory>

class WebDeepResearchDataSource;

/// Holds the research data source; no operation beyond releasing it.
class WebDeepResearchRepository {
public:
    explicit WebDeepResearchRepository(std::shared_ptr<WebDeepResearchDataSource> dataSource);

    /// Cleans up the data source.
    void dispose();

    const std::shared_ptr<WebDeepResearchDataSource>& dataSource() const { return m_dataSource; }

private:
    std::shared_ptr<WebDeepResearchDataSource> m_dataSource;
};
