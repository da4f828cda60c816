#pragma once

#include "features/home/widgets/models/model_row_swipe.h"

class QWidget;

/// The row actions both model sheets offer, in the theme and language of `context`.
namespace ModelRowActions {

inline constexpr char kFavoriteActionId[] = "favoriteAction";
inline constexpr char kInfoActionId[] = "infoAction";

/// "Remove" on red for a favourite, else "Favorite" on the primary colour; Ctrl+D.
ModelRowAction favorite(bool isFavorite, const QWidget* context);
/// "Info" in neutral colours; Ctrl+I.
ModelRowAction info(const QWidget* context);

}  // namespace ModelRowActions
