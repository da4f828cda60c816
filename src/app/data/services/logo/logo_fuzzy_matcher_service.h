#pragma once

#include "data/services/logo/logo_match_result.h"

#include <QHash>
#include <QString>
#include <QStringList>

/// The logo names the app carries and, for each, the asset file that exists for it.
struct LogoTable {
    /// Sorted, each once.
    QStringList names;
    /// Asset path by name: the plain file when the manifest lists it, else the first variant it lists.
    QHash<QString, QString> assetPaths;

    bool operator==(const LogoTable&) const = default;
};

/// Maps a gateway model id to one of the app's own logos without any network access: an exact provider
/// name, then the alias table, then a weighted fuzzy score; the default logo (score 0) when nothing
/// scores at least kMinimumScore.
class LogoFuzzyMatcherService {
public:
    static constexpr double kMinimumScore = 0.3;
    static constexpr char kAssetFolder[] = "assets/svg/ai-logos/";

    LogoFuzzyMatcherService() = delete;

    /// The logo names in an asset manifest text (every quoted "assets/svg/ai-logos/<name>.svg" path, one
    /// variant suffix removed), each once, sorted. Never fails; no logo paths give an empty list.
    static QStringList getAvailableLogos(const QString& manifest);
    /// getAvailableLogos with the asset file that exists for each name.
    static LogoTable buildLogoTable(const QString& manifest);

    /// The best logo of `table` for `modelId` (or its provider part). Never fails.
    static LogoMatchResult findBestMatch(const QString& modelId, const QStringList& table);
    /// As above, with the asset path of the file the table has for the name.
    static LogoMatchResult findBestMatch(const QString& modelId, const LogoTable& table);

    static LogoMatchResult defaultResult();
    /// The asset path of `logoName` as a plain file.
    static QString assetPathFor(const QString& logoName);
    /// The logo name an asset path stands for: its file name under the logo folder, less ".svg" and one
    /// variant suffix; empty for a path outside the folder.
    static QString logoNameOf(const QString& assetPath);

    // The sub-scores of the fuzzy step, exposed for tests.
    static int levenshteinDistance(const QString& a, const QString& b);
    static double levenshteinSimilarity(const QString& a, const QString& b);
    static double tokenBasedSimilarity(const QString& a, const QString& b);
    static double containmentScore(const QString& a, const QString& b);
    static double prefixSimilarity(const QString& a, const QString& b);
    static double fuzzyScore(const QString& a, const QString& b);
};
