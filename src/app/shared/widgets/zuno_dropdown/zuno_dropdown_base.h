#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class EmptyStateWidget;
class QFrame;
class QLineEdit;
class QListWidget;

/// The untyped part of ZunoDropdown: the closed field, the open list with its search field, and the
/// choice by row. The typed dropdown supplies the rows for a query and takes the chosen one.
class ZunoDropdownBase : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kMinHeight = 52;
    static constexpr int kMaxListHeight = 360;

    explicit ZunoDropdownBase(QString hintText, QWidget* parent = nullptr);
    ~ZunoDropdownBase() override;

    bool isOpen() const;
    void open();
    void close();
    /// The search field of the open list (it exists while the dropdown lives).
    QLineEdit* searchField() const { return m_search; }
    /// The labels the open list shows now.
    QStringList shownLabels() const { return m_labels; }
    /// Chooses the row `row` of the shown list, as a click on it does.
    void chooseRow(int row);

    QSize sizeHint() const override;

protected:
    struct Rows {
        QStringList labels;
        int selected = -1;
    };
    /// The rows for `query`.
    virtual Rows rowsFor(const QString& query) = 0;
    /// The row `row` of the last `rowsFor` was chosen.
    virtual void rowChosen(int row) = 0;
    /// The label of the chosen entry, empty when none is chosen.
    virtual QString selectedLabel() const = 0;

    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void placePopup();
    QColor closedFillColor() const;

    QString m_hintText;
    QStringList m_labels;
    QPointer<QFrame> m_popup;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
    EmptyStateWidget* m_empty = nullptr;
};
