#pragma once

#include "data/models/prompt_model.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

/// The prompts of the catalogue that a search query keeps, in catalogue order: all of them for an empty
/// query, otherwise those whose title or text holds the query, letter case aside.
class PromptListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { ActRole = Qt::UserRole + 1, PromptTextRole, IdRole };

    explicit PromptListModel(QObject* parent = nullptr);

    /// Takes a new catalogue; the query stays.
    void setPrompts(const QList<PromptModel>& prompts);
    void setQuery(const QString& query);
    const QString& query() const { return m_query; }
    /// The kept prompt at `row`.
    const PromptModel& promptAt(int row) const;
    /// Whether the catalogue itself is empty, whatever the query keeps.
    bool isCatalogueEmpty() const { return m_prompts.isEmpty(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void refilter();

    QList<PromptModel> m_prompts;
    // The titles and texts lower-cased once per catalogue, so a keystroke only searches.
    QList<QString> m_lowerActs;
    QList<QString> m_lowerTexts;
    QString m_query;
    QList<int> m_kept;
};
