/*
 * Adds typed entries to the dropdown base, which deals only in labels and row numbers. The base
 * asks rowsFor() for the labels of a query and later reports the chosen row to rowChosen();
 * m_shown, the last list handed out, links the two.
 */
#pragma once

#include "shared/widgets/zuno_dropdown/zuno_dropdown_base.h"
#include "shared/widgets/zuno_dropdown/zuno_dropdown_item.h"

#include <QList>

#include <functional>
#include <optional>

/// A searchable single-choice dropdown: the search field hands each query to `search`, the list shows
/// the entries it returns, and choosing one calls `onChanged` with its value and clears the search.
template <typename T>
class ZunoDropdown : public ZunoDropdownBase {
public:
    using Search = std::function<QList<ZunoDropdownItem<T>>(const QString& query)>;

    ZunoDropdown(QList<ZunoDropdownItem<T>> items, std::optional<ZunoDropdownItem<T>> initial,
                 std::function<void(const T&)> onChanged, Search search, QString hintText,
                 QWidget* parent = nullptr)
        : ZunoDropdownBase(std::move(hintText), parent),
          m_items(std::move(items)),
          m_selected(std::move(initial)),
          m_onChanged(std::move(onChanged)),
          m_search(std::move(search)) {}

    const std::optional<ZunoDropdownItem<T>>& selected() const { return m_selected; }

protected:
    // Without a search function the query is ignored and all of m_items is shown. If several
    // entries equal the selected one, the last of them is marked.
    Rows rowsFor(const QString& query) override {
        m_shown = m_search ? m_search(query) : m_items;
        Rows rows;
        for (qsizetype i = 0; i < m_shown.size(); ++i) {
            rows.labels.append(m_shown[i].label);
            if (m_selected && m_shown[i] == *m_selected) {
                rows.selected = static_cast<int>(i);
            }
        }
        return rows;
    }

    void rowChosen(int row) override {
        // A row that isn't in the last shown list changes nothing and calls nothing.
        if (row < 0 || row >= m_shown.size()) {
            return;
        }
        // Stored before the callback runs, so selected() already gives the new entry inside it.
        m_selected = m_shown[row];
        update();
        if (m_onChanged) {
            m_onChanged(m_selected->value);
        }
    }

    QString selectedLabel() const override { return m_selected ? m_selected->label : QString(); }

private:
    QList<ZunoDropdownItem<T>> m_items;
    // Row n of the list is m_shown[n], so it must change only together with the labels.
    QList<ZunoDropdownItem<T>> m_shown;
    std::optional<ZunoDropdownItem<T>> m_selected;
    std::function<void(const T&)> m_onChanged;
    Search m_search;
};
