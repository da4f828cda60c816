/*
 * Fills a margin-free layout with one replaceable root widget.
 */
#include "engine/engine_view.h"

#include <QVBoxLayout>

EngineView::EngineView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("engineView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void EngineView::setRootWidget(QWidget* root) {
    // Setting the current root again must not reach the delete below, which would destroy it.
    if (root == m_root) {
        return;
    }
    delete m_root;
    m_root = root;
    if (root) {
        layout()->addWidget(root);
    }
}
