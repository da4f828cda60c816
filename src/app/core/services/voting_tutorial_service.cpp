/*
 * Keeps one boolean per comparison mode in the application's QSettings; the service itself holds
 * no copy, so a query reads the preferences again. Completing an explanation can only set its flag
 * to true, and nothing here resets it.
 */
#include "core/services/voting_tutorial_service.h"

#include <QSettings>

#include <stdexcept>

namespace {

bool readTutorialFlag(const char* key) {
    return QSettings().value(QString::fromLatin1(key), false).toBool();
}

void writeTutorialFlag(const char* key) {
    QSettings settings;
    settings.setValue(QString::fromLatin1(key), true);
    // QSettings buffers setValue(), so sync() must run before status() is asked; otherwise a write
    // that fails later would pass as stored.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        throw std::runtime_error("the voting explanation state could not be stored in the preferences");
    }
}

}  // namespace

QCoro::Task<bool> VotingTutorialService::hasSeenBattleModeTutorial() const {
    co_return readTutorialFlag(VotingTutorialSettings::kHasSeenBattleModeTutorial);
}

QCoro::Task<bool> VotingTutorialService::hasSeenSideBySideTutorial() const {
    co_return readTutorialFlag(VotingTutorialSettings::kHasSeenSideBySideTutorial);
}

QCoro::Task<> VotingTutorialService::completeBattleModeTutorial() {
    writeTutorialFlag(VotingTutorialSettings::kHasSeenBattleModeTutorial);
    co_return;
}

QCoro::Task<> VotingTutorialService::completeSideBySideTutorial() {
    writeTutorialFlag(VotingTutorialSettings::kHasSeenSideBySideTutorial);
    co_return;
}
