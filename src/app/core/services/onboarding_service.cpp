/*
 * Writes the completion flag through QSettings and syncs at once, so a failed write reaches the
 * awaiting caller as an exception instead of passing unnoticed.
 */
#include "core/services/onboarding_service.h"

#include <QSettings>

#include <stdexcept>

QCoro::Task<> OnboardingService::completeOnboarding() {
    QSettings settings;
    settings.setValue(QString::fromLatin1(OnboardingSettings::kHasSeenOnboarding), true);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        throw std::runtime_error("the onboarding state could not be stored in the preferences");
    }
    co_return;
}

QCoro::Task<bool> OnboardingService::hasSeenOnboarding() const {
    co_return true;
}
