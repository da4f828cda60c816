/*
 * Builds the logo table from the manifest on first use and keeps it in one function-local static,
 * so shared() can return a reference that holds until resetForTesting() destroys the table.
 */
#include "data/services/logo/logo_asset_table.h"

#include "data/services/logo/logo_log.h"

#include <QFile>

#include <optional>

namespace {

struct TableState {
    std::optional<LogoTable> table;
    QString manifestPath = QString::fromLatin1(LogoAssetTable::kManifestPath);
};

TableState& state() {
    static TableState tableState;
    return tableState;
}

LogoTable load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LogoLog::debug(QStringLiteral("Failed to load available logos from AssetManifest: ") +
                       file.errorString());
        return {};
    }
    return LogoFuzzyMatcherService::buildLogoTable(QString::fromUtf8(file.readAll()));
}

}  // namespace

const LogoTable& LogoAssetTable::shared() {
    Q_INIT_RESOURCE(logo_assets);
    TableState& tableState = state();
    // An empty optional means "not read yet", while a failed read stores an empty table, so it is
    // not tried again on each call.
    if (!tableState.table) {
        tableState.table = load(tableState.manifestPath);
    }
    return *tableState.table;
}

void LogoAssetTable::resetForTesting(const QString& manifestPath) {
    state().table.reset();
    state().manifestPath = manifestPath.isEmpty() ? QString::fromLatin1(kManifestPath) : manifestPath;
}
