#pragma once

#include "data/models/open_router_model_model.h"

#include <QAbstractListModel>
#include <QSet>

/// The rows of a model sheet: the models in the order given and which of them are favourites.
class ModelListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    /// Replaces every row.
    void setModels(QList<OpenRouterModelModel> models, QSet<QString> favoriteIds);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    /// The shown name for DisplayRole, the name and price for AccessibleTextRole.
    QVariant data(const QModelIndex& index, int role) const override;

    const OpenRouterModelModel& modelAt(int row) const { return m_models.at(row); }
    bool isFavorite(int row) const;

    /// `name`, else `id`, else `unknownText`.
    static QString shownName(const OpenRouterModelModel& model, const QString& unknownText);

    /// Texts the rows show, in the reader's language; set by the view's owner.
    struct Texts {
        QString unknownModel;
        QString tokens;
        QString priceInput;
        QString priceOutput;
    };
    void setTexts(Texts texts) { m_texts = std::move(texts); }
    const Texts& texts() const { return m_texts; }
    /// The price lines of a row: input and output when both prices are there, the prompt price alone
    /// with "tokens" when only it is, none otherwise.
    QStringList priceLines(const OpenRouterModelModel& model) const;

private:
    QList<OpenRouterModelModel> m_models;
    QSet<QString> m_favoriteIds;
    Texts m_texts;
};
