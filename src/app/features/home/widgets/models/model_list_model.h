#pragma once

#include "data/models/open_router_model_model.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>

#include <functional>

class RemoteLogoCache;

/// The rows of a model sheet: the models in the order given and which of them are favourites.
class ModelListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    /// The catalogue sheet's rows show two price lines and every badge; the picker's one price line, only
    /// with both prices, and the output badges alone.
    enum class RowStyle { catalogue, picker };
    void setRowStyle(RowStyle style) { m_style = style; }
    RowStyle rowStyle() const { return m_style; }

    /// Replaces every row.
    void setModels(QList<OpenRouterModelModel> models, QSet<QString> favoriteIds);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    /// The shown name for DisplayRole, the name and price for AccessibleTextRole.
    QVariant data(const QModelIndex& index, int role) const override;

    const OpenRouterModelModel& modelAt(int row) const { return m_models.at(row); }
    bool isFavorite(int row) const;

    /// `name`, else `id`, else `unknownText`.
    static QString shownName(const OpenRouterModelModel& model, const QString& unknownText);
    /// The part of the id before its first "/", case kept; empty when there is none.
    static QString providerOf(const OpenRouterModelModel& model);

    using LogoKeyOf = std::function<QString(const OpenRouterModelModel&)>;
    /// The remote logos of the rows, looked up under `keyOf` of each row's model; a change of an entry
    /// repaints the rows of its key. Without a cache the rows show the local marks only.
    void setLogoCache(RemoteLogoCache* cache, LogoKeyOf keyOf);
    RemoteLogoCache* logoCache() const;
    QString logoKeyOf(const OpenRouterModelModel& model) const {
        return m_logoKeyOf ? m_logoKeyOf(model) : QString();
    }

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
    /// with "tokens" when only it is, none otherwise; a picker row joins both in one line and shows no
    /// prompt price alone.
    QStringList priceLines(const OpenRouterModelModel& model) const;
    /// The input kinds a row shows badges for.
    QList<InputModality> badgeInputs(const OpenRouterModelModel& model) const;

private:
    QList<OpenRouterModelModel> m_models;
    QSet<QString> m_favoriteIds;
    Texts m_texts;
    RowStyle m_style = RowStyle::catalogue;
    QPointer<RemoteLogoCache> m_logoCache;
    LogoKeyOf m_logoKeyOf;
};
