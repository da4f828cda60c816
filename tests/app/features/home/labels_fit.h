#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

/// Every shown label of `frame` that has a text lies inside `frame` and has room for all of it: a
/// one-line label across its width and height, a wrapping one down its height. A cut text is what a
/// user would see as broken.
inline void expectLabelsFit(const QWidget* frame, const QString& where) {
    for (const QLabel* label : frame->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(frame) || label->text().isEmpty()) {
            continue;
        }
        const QString name = where + QStringLiteral(": ") + label->text();
        const QRect placed(label->mapTo(frame, QPoint(0, 0)), label->size());
        EXPECT_TRUE(frame->rect().contains(placed)) << qPrintable(name) << " sticks out of its frame";
        if (label->wordWrap()) {
            EXPECT_LE(label->heightForWidth(label->width()), label->height()) << qPrintable(name);
        } else {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                << qPrintable(name);
            EXPECT_LE(label->sizeHint().height(), label->height()) << qPrintable(name);
        }
    }
}
