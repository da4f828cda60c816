/*
 * Only an absent failure gets the general sentence; an empty text still counts as one.
 */
#include "shared/utils/failure_sentence.h"

#include "l10n/app_localizations.h"

QString failureSentence(const AppLocalizations& texts, const std::optional<QString>& failure) {
    return failure ? texts.errorMessage(*failure) : texts.somethingWentWrong();
}
