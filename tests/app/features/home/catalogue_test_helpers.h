#pragma once

// Small helpers the catalogue screens' tests share.

#include <QAbstractAnimation>
#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>

/// WCAG relative luminance contrast, 1 (none) to 21 (black on white).
inline double catalogueContrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& color) {
        const auto linear = [](double c) {
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
               0.0722 * linear(color.blueF());
    };
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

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
