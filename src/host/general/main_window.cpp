/*
 * Shows the engine's view edge to edge in a plain window without taking ownership.
 */
#include "host/general/main_window.h"

#include "engine/engine_view.h"

#include <QVBoxLayout>

namespace {

constexpr QSize kInitialSize(800, 1000);

}  // namespace

MainWindow::MainWindow(EngineView& view) : m_view(&view) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Quillox"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&view);
    resize(kInitialSize);
}

MainWindow::~MainWindow() {
    // A view left as a child would be deleted with the window.
    if (m_view) {
        m_view->setParent(nullptr);
    }
}
