#pragma once

#include <QListView>

class ModelListModel;

/// A list of model rows painted by ModelRowDelegate, so hundreds of models cost only their visible rows.
class ModelListView : public QListView {
    Q_OBJECT

public:
    explicit ModelListView(QWidget* parent = nullptr);

    ModelListModel* rows() const { return m_rows; }

protected:
    bool event(QEvent* event) override;

private:
    void applyTexts();

    ModelListModel* m_rows;
};
