#pragma once

// Small helpers the catalogue screens' tests share.

#include <QAbstractAnimation>
#include <QVariantAnimation>
#include <QWidget>

/// Runs the one-shot animations under `root` (chip fills and the like) to their end, so a picture shows the
/// state the user sees a moment later; endless ones such as spinners keep running.
inline void finishCatalogueAnimations(QWidget* root) {
    for (QVariantAnimation* animation : root->findChildren<QVariantAnimation*>()) {
        if (animation->state() == QAbstractAnimation::Running && animation->loopCount() == 1) {
            animation->setCurrentTime(
                animation->direction() == QAbstractAnimation::Forward ? animation->duration() : 0);
        }
    }
}
