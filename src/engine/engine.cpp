/*
 * Joins the two messengers and destroys the view where EngineView is complete.
 */
#include "engine/engine.h"

#include "engine/engine_view.h"

Engine::Engine(QObject* parent) : QObject(parent), m_view(std::make_unique<EngineView>()) {
    BinaryMessenger::connectPair(m_hostMessenger, m_appMessenger);
}

Engine::~Engine() = default;
