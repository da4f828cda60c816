#pragma once

#include <QString>

#include <optional>

class AppLocalizations;

/// What a screen says of a failed load or action: "Error: " and the failure's own text when it has one
/// the user may read, else the plain "Something went wrong" sentence, in the language of `texts`.
QString failureSentence(const AppLocalizations& texts, const std::optional<QString>& failure);
