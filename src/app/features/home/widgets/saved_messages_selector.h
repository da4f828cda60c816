#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QList>
#include <QStringList>

class QVBoxLayout;
class ZunoButton;
struct SavedMessage;

/// The body of the "Saved messages" dialog: every saved snippet with a checkbox, and "Add context", which
/// is enabled while something is ticked. The selection starts from the ids given and keeps the order in
/// which ids entered it.
class SavedMessagesSelector : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kMaxContentLines = 12;
    static constexpr int kRowSpacing = 6;

    /// `regionHeight` is the height of the list, half the window's.
    SavedMessagesSelector(const QList<SavedMessage>& snippets, QStringList selection, int regionHeight,
                          QWidget* parent = nullptr);

    const QStringList& selection() const { return m_selection; }
    void toggle(const QString& id);

Q_SIGNALS:
    /// "Add context" was pressed with the selection.
    void accepted(const QStringList& ids);

protected:
    void applyTheme() override;

private:
    void refresh();

    QStringList m_selection;
    QList<QWidget*> m_rows;
    ZunoButton* m_add = nullptr;
    QWidget* m_region = nullptr;
};
