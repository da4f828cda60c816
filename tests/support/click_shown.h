#pragma once

#include "support/desktop_wait.h"
#include "support/settle_events.h"

#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

/// Clicks the centre of `widget` once it shows, and lets the events settle.
inline void clickShown(QWidget* widget, Qt::MouseButton button = Qt::LeftButton) {
    ASSERT_NE(widget, nullptr);
    const QPointer<QWidget> target(widget);
    ASSERT_TRUE(QTest::qWaitFor([&target] { return !target || target->isVisible(); }, kDesktopWaitMs) &&
                target)
        << qPrintable(widget->objectName()) << " never showed";
    QTest::mouseClick(widget, button, {}, widget->rect().center());
    settleEvents();
}
