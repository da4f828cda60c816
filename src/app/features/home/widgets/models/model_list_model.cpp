/*
 * Holds the models of a sheet with the ids of the favourites, and derives from them what a row
 * shows. The delegate reads rows through modelAt(), priceLines() and badgeInputs() rather than
 * through data(), which serves the display and accessible texts. Row style and texts are plain
 * state whose setters send no signal, so whoever changes them must have the view laid out again.
 */
#include "features/home/widgets/models/model_list_model.h"

#include "features/home/widgets/models/model_list_formats.h"
#include "features/home/widgets/models/remote_logo_cache.h"

// Both lists change inside one reset, so a view never pairs new rows with old favourites. The
// reset also invalidates the indexes that views hold.
void ModelListModel::setModels(QList<OpenRouterModelModel> models, QSet<QString> favoriteIds) {
    beginResetModel();
    m_models = std::move(models);
    m_favoriteIds = std::move(favoriteIds);
    endResetModel();
}

// A valid parent is a row, and rows of a flat list have no children.
int ModelListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_models.size());
}

QVariant ModelListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_models.size()) {
        return {};
    }
    const OpenRouterModelModel& model = m_models.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return shownName(model, m_texts.unknownModel);
        case Qt::AccessibleTextRole: {
            QStringList parts{shownName(model, m_texts.unknownModel)};
            parts.append(priceLines(model));
            return parts.join(QStringLiteral(", "));
        }
        default:
            return {};
    }
}

// `row` must be in range, as it is not checked here. A model without an id is looked up as the
// empty string.
bool ModelListModel::isFavorite(int row) const {
    return m_favoriteIds.contains(m_models.at(row).id.value_or(QString()));
}

QString ModelListModel::shownName(const OpenRouterModelModel& model, const QString& unknownText) {
    if (model.name) {
        return *model.name;
    }
    return model.id && !model.id->isEmpty() ? *model.id : unknownText;
}

QString ModelListModel::providerOf(const OpenRouterModelModel& model) {
    const QString id = model.id.value_or(QString());
    const qsizetype slash = id.indexOf(u'/');
    // Both a missing slash (-1) and a leading one (0) give no provider: "acme/model-x" yields
    // "acme", "/model-x" yields an empty text.
    return slash > 0 ? id.left(slash) : QString();
}

// `cache` and `keyOf` must both be usable, because the connection and its handler use them
// unchecked. Each call adds a connection and leaves earlier ones in place.
void ModelListModel::setLogoCache(RemoteLogoCache* cache, LogoKeyOf keyOf) {
    m_logoCache = cache;
    m_logoKeyOf = std::move(keyOf);
    connect(cache, &RemoteLogoCache::entryChanged, this, [this](const QString& key) {
        // Several rows can share one key, so the search goes on after the first match.
        for (int row = 0; row < m_models.size(); ++row) {
            if (m_logoKeyOf(m_models.at(row)) == key) {
                const QModelIndex changed = index(row, 0);
                Q_EMIT dataChanged(changed, changed, {Qt::DecorationRole});
            }
        }
    });
}

RemoteLogoCache* ModelListModel::logoCache() const {
    return m_logoCache;
}

// A missing prompt price hides the completion price too. The number of lines returned feeds the
// row height, so a change here alters the layout as well.
QStringList ModelListModel::priceLines(const OpenRouterModelModel& model) const {
    if (!model.pricing || !model.pricing->prompt) {
        return {};
    }
    if (m_style == RowStyle::picker) {
        if (!model.pricing->completion) {
            return {};
        }
        return {ModelListFormats::price(model.pricing->prompt, m_texts.priceInput) + QStringLiteral(" | ") +
                ModelListFormats::price(model.pricing->completion, m_texts.priceOutput)};
    }
    if (model.pricing->completion) {
        return {ModelListFormats::price(model.pricing->prompt, m_texts.priceInput),
                ModelListFormats::price(model.pricing->completion, m_texts.priceOutput)};
    }
    return {ModelListFormats::price(model.pricing->prompt, m_texts.tokens)};
}

QList<InputModality> ModelListModel::badgeInputs(const OpenRouterModelModel& model) const {
    return m_style == RowStyle::picker ? QList<InputModality>() : model.supportedModalities();
}
