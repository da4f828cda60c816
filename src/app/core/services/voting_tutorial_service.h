#pragma once

#include <QCoroTask>

namespace VotingTutorialSettings {
/// Written true once the battle mode explanation was shown.
constexpr char kHasSeenBattleModeTutorial[] = "has_seen_battle_mode_tutorial";
/// Written true once the side-by-side explanation was shown.
constexpr char kHasSeenSideBySideTutorial[] = "has_seen_side_by_side_tutorial";
}  // namespace VotingTutorialSettings

/// Remembers whether the one-time explanation of each comparison mode has been shown.
class VotingTutorialService {
public:
    /// False while the flag was never written.
    QCoro::Task<bool> hasSeenBattleModeTutorial() const;
    QCoro::Task<bool> hasSeenSideBySideTutorial() const;
    /// Stores the flag as true. Throws std::runtime_error when the preferences cannot be written.
    QCoro::Task<> completeBattleModeTutorial();
    QCoro::Task<> completeSideBySideTutorial();
};
