/*
 * Checks who owns the engine's view and its root widget, using QPointer, which turns null when its
 * object is destroyed. A new root deletes the old one, and the view dies with its Engine.
 */
#include "engine/engine_view.h"
#include "engine/engine.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(EngineView, RootWidgetFillsTheViewAndReplacesTheOldOne) {
    Engine engine;
    EngineView& view = engine.view();
    auto* first = new QWidget;
    view.setRootWidget(first);
    EXPECT_EQ(view.rootWidget(), first);
    EXPECT_EQ(first->parentWidget(), &view);

    QPointer<QWidget> old(first);
    auto* second = new QWidget;
    view.setRootWidget(second);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(view.rootWidget(), second);

    view.resize(640, 480);
    view.show();
    EXPECT_EQ(second->geometry(), view.rect());
}

TEST(EngineView, GoesWithTheEngineEvenInsideAWindow) {
    QWidget window;
    QPointer<EngineView> view;
    QPointer<QWidget> root;
    {
        Engine engine;
        view = &engine.view();
        root = new QWidget;
        view->setRootWidget(root);
        // Qt parents own their children, so the view now belongs to the window too. Leaving the
        // block must still destroy it with its root, and the window must forget it.
        view->setParent(&window);
    }
    EXPECT_TRUE(view.isNull());
    EXPECT_TRUE(root.isNull());
    EXPECT_TRUE(window.children().isEmpty());
}

}  // namespace
