#pragma once

/// Analyses prompts for enhancement; it offers no operation yet.
class QueryAnalysisService {
public:
    QueryAnalysisService() = default;
};
