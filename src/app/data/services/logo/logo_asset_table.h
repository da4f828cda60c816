#pragma once

#include "data/services/logo/logo_fuzzy_matcher_service.h"

#include <QString>

/// The app's own logo table, read once per process from its asset manifest.
class LogoAssetTable {
public:
    static constexpr char kManifestPath[] = ":/assets/AssetManifest.json";

    LogoAssetTable() = delete;

    /// The table; on first use read from the manifest, and empty for the rest of the process when the
    /// manifest cannot be read.
    static const LogoTable& shared();
    /// Forgets the table, so the next use reads `manifestPath` (the app's manifest when empty).
    static void resetForTesting(const QString& manifestPath = {});
};
