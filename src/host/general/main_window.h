#pragma once

#include <QPointer>
#include <QWidget>

class EngineView;

/// The host's normal window. It shows the engine's view but never owns it: the view moves between
/// windows and belongs to the engine.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    explicit MainWindow(EngineView& view);
    ~MainWindow() override;

private:
    QPointer<EngineView> m_view;
};
