#pragma once

#include "engine/engine_export.h"

#include <QPointer>
#include <QWidget>

/// The surface the App draws into: it holds the App's root widget, and the host places it in a window.
class QUILLOX_ENGINE_EXPORT EngineView : public QWidget {
    Q_OBJECT

public:
    explicit EngineView(QWidget* parent = nullptr);

    /// Shows `root` filling the view and takes ownership; the previous root widget is deleted.
    void setRootWidget(QWidget* root);
    QWidget* rootWidget() const { return m_root; }

private:
    QPointer<QWidget> m_root;
};
