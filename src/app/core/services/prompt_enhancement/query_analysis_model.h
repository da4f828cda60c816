#pragma once

#include <QString>

/// What the analysis of a prompt found.
struct QueryAnalysisModel {
    QString query{};

    bool operator==(const QueryAnalysisModel&) const = default;
};
