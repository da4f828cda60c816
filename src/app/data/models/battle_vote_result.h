#pragma once

#include <QString>

#include <optional>

/// A vote on the two answers of a comparison.
enum class BattleVoteResult {
    /// Answer A is better.
    variantA,
    /// Answer B is better.
    variantB,
    bothGreat,
    noneGreat,
};

/// The value's plain name ("variantA" …), as a comparison message stores it.
QString battleVoteResultName(BattleVoteResult vote);
/// "BattleVoteResult." followed by the value's name.
QString toString(BattleVoteResult vote);
/// The value of a plain name; none for any other text.
std::optional<BattleVoteResult> battleVoteResultFromName(const QString& name);
