/*
 * Filters a prompt catalogue by a query and serves the matches to a view. A change of catalogue or
 * query goes through refilter, which rebuilds m_kept, the list of catalogue positions that rows
 * map to. The lower-cased lists run parallel to m_prompts and must be rebuilt with it.
 */
#include "features/home/widgets/prompt_list_model.h"

#include <QStringMatcher>

PromptListModel::PromptListModel(QObject* parent) : QAbstractListModel(parent) {}

void PromptListModel::setPrompts(const QList<PromptModel>& prompts) {
    // An equal catalogue causes no reset, so callers can pass the same list repeatedly without
    // disturbing the view.
    if (prompts == m_prompts) {
        return;
    }
    m_prompts = prompts;
    m_lowerActs.clear();
    m_lowerTexts.clear();
    m_lowerActs.reserve(prompts.size());
    m_lowerTexts.reserve(prompts.size());
    for (const PromptModel& prompt : prompts) {
        m_lowerActs.append(prompt.act.toLower());
        m_lowerTexts.append(prompt.prompt.toLower());
    }
    refilter();
}

void PromptListModel::setQuery(const QString& query) {
    if (query == m_query) {
        return;
    }
    m_query = query;
    refilter();
}

// If catalogue entries 0 and 2 match, m_kept is {0, 2} and row 1 gives entry 2. The row must be
// below rowCount().
const PromptModel& PromptListModel::promptAt(int row) const {
    return m_prompts.at(m_kept.at(row));
}

int PromptListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : int(m_kept.size());
}

QVariant PromptListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_kept.size()) {
        return {};
    }
    const PromptModel& prompt = promptAt(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case ActRole:
            return prompt.act;
        case PromptTextRole:
            return prompt.prompt;
        case IdRole:
            return prompt.id;
        case Qt::AccessibleTextRole:
            return prompt.act;
        default:
            return {};
    }
}

void PromptListModel::refilter() {
    beginResetModel();
    m_kept.clear();
    const QStringMatcher needle(m_query.toLower());
    for (int row = 0; row < m_prompts.size(); ++row) {
        if (m_query.isEmpty() || needle.indexIn(m_lowerActs.at(row)) >= 0 ||
            needle.indexIn(m_lowerTexts.at(row)) >= 0) {
            m_kept.append(row);
        }
    }
    endResetModel();
}
