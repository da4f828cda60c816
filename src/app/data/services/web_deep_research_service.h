#pragma once

#include <QString>

#include <memory>
#include <optional>

class WebDeepResearchRepository;

/// The deep research service. No research run starts from this system; the service only owns its
/// repository and data source.
class WebDeepResearchService {
public:
    /// `baseUrl` is accepted and not kept.
    explicit WebDeepResearchService(const std::optional<QString>& baseUrl = std::nullopt);
    ~WebDeepResearchService();

    /// Disposes the repository.
    void dispose();

    const WebDeepResearchRepository& repository() const { return *m_repository; }

private:
    std::unique_ptr<WebDeepResearchRepository> m_repository;
};
