#pragma once

class AppLocalizations;
class QWidget;

/// The interface texts of `context`'s localization scope, or the English texts outside every scope, so a
/// kit widget shown on its own still has words.
const AppLocalizations& kitTexts(const QWidget* context);
