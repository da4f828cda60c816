#pragma once

#include "features/tab/cubit/tab_cubit.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

/// Finds the TabCubit above a widget once the widget sits in the app's tree, and calls `render` with each
/// of its states from then on.
class TabStateBinding : public QObject {
    Q_OBJECT

public:
    TabStateBinding(QWidget* widget, std::function<void(const TabState&)> render);

    /// The bound holder; null while the widget is outside every scope that provides one.
    std::shared_ptr<TabCubit> cubit() const { return m_cubit.lock(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bind();

    QWidget* m_widget;
    std::function<void(const TabState&)> m_render;
    std::weak_ptr<TabCubit> m_cubit;
    QMetaObject::Connection m_connection;
};
