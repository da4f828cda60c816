#pragma once

#include <QString>

/// The logo the local matcher chose for a model id.
struct LogoMatchResult {
    /// The asset of the logo: "assets/svg/ai-logos/" + the file name as the asset table lists it.
    QString assetPath;
    /// 1.0 for an exact name, 0.95 or 0.9 through an alias, otherwise the fuzzy score; 0.0 for the default.
    double score = 0.0;
    /// The matched table name, or "default".
    QString logoName;

    bool operator==(const LogoMatchResult&) const = default;
};
