#pragma once

#include <QString>

/// How human a text reads, as the humanization check judged it.
struct HumanizationResult {
    /// 0 to 100, 100 meaning definitely human.
    int score = 0;
    bool isLikelyAI = false;
    QString explanation{};

    bool operator==(const HumanizationResult&) const = default;
};
