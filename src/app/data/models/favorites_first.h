#pragma once

#include "data/models/open_router_model_model.h"

#include <QList>

/// `models` with those whose id is among the ids of `favorites` first; each group keeps its order.
QList<OpenRouterModelModel> favoritesFirst(const QList<OpenRouterModelModel>& models,
                                           const QList<OpenRouterModelModel>& favorites);
