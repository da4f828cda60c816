#pragma once

#include <QCoroTask>

class Engine;

/// Brings the App up on `engine` in its fixed order, then shows the root widget in the engine's view.
QCoro::Task<> appMain(Engine& engine);
