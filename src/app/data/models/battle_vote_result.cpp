/*
 * Converts votes to plain names and back by scanning one small table, with a second, prefixed text
 * form built on the plain one.
 */
#include "data/models/battle_vote_result.h"

#include <array>
#include <utility>

namespace {

// The size is written out, so a fifth vote needs both a new row and a larger count.
constexpr std::array<std::pair<BattleVoteResult, const char*>, 4> kBattleVoteNames{{
    {BattleVoteResult::variantA, "variantA"},
    {BattleVoteResult::variantB, "variantB"},
    {BattleVoteResult::bothGreat, "bothGreat"},
    {BattleVoteResult::noneGreat, "noneGreat"},
}};

}  // namespace

QString battleVoteResultName(BattleVoteResult vote) {
    for (const auto& [value, name] : kBattleVoteNames) {
        if (value == vote) {
            return QString::fromLatin1(name);
        }
    }
    return QString();
}

QString toString(BattleVoteResult vote) {
    // The prefixed form does not read back: battleVoteResultFromName knows "variantA" but not
    // "BattleVoteResult.variantA".
    return QStringLiteral("BattleVoteResult.") + battleVoteResultName(vote);
}

std::optional<BattleVoteResult> battleVoteResultFromName(const QString& name) {
    for (const auto& [value, valueName] : kBattleVoteNames) {
        if (name == QLatin1String(valueName)) {
            return value;
        }
    }
    return std::nullopt;
}
