#pragma once

#include "shared/widgets/zuno_widget.h"

class QLabel;

/// The page of the camera route. There is no camera on the desktop: it says so, and once its first
/// frame is shown it raises the same words as an error toast and closes itself without a result.
class CameraPage : public ZunoWidget {
    Q_OBJECT

public:
    explicit CameraPage(QWidget* parent = nullptr);

protected:
    void applyTheme() override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void closeOnDesktop();

    QLabel* m_message = nullptr;
    bool m_closeScheduled = false;
};
