#pragma once

#include "support/settle_events.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

/// Clicks the centre of `widget`, which must be shown, and lets the events settle.
inline void clickShown(QWidget* widget, Qt::MouseButton button = Qt::LeftButton) {
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible()) << qPrintable(widget->objectName());
    QTest::mouseClick(widget, button, {}, widget->rect().center());
    settleEvents();
}
