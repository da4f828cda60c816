#pragma once

class AppLocalizations;
class QWidget;

/// The interface texts of `context`'s localization scope, or outside every scope those of the language
/// the app shows (English before any scope), so a kit widget shown on its own still has words.
const AppLocalizations& kitTexts(const QWidget* context);
