#pragma once

#include "core/di/service_locator.h"

#include <QCoroTask>

/// The App's service container and the registrations that fill it.
namespace di {

/// Makes the registrations in their fixed order and awaits the steps placed between them.
QCoro::Task<> init();
/// Rebuilds the container from nothing: reset, the encrypted common box, init(), then the global
/// navigator key from the router. Throws what opening the common box or a step of init() throws.
QCoro::Task<> reinitApi();

}  // namespace di
