#pragma once

#include <QListView>

class ModelListModel;
class ModelRowSwipe;

/// A list of model rows painted by ModelRowDelegate, so hundreds of models cost only their visible rows.
class ModelListView : public QListView {
    Q_OBJECT

public:
    explicit ModelListView(QWidget* parent = nullptr);
    ~ModelListView() override;

    ModelListModel* rows() const { return m_rows; }
    /// The rows' swipe actions; null when the rows have none. ModelRowSwipe sets itself here.
    ModelRowSwipe* rowSwipe() const { return m_swipe; }
    void setRowSwipe(ModelRowSwipe* swipe) { m_swipe = swipe; }

Q_SIGNALS:
    /// A row was tapped, or Return was pressed on the current row.
    void rowChosen(int row);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyTexts();

    ModelListModel* m_rows;
    ModelRowSwipe* m_swipe = nullptr;
};
