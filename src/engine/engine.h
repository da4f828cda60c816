#pragma once

#include "engine/binary_messenger.h"
#include "engine/engine_export.h"
#include "engine/plugin_registry.h"

#include <QObject>

#include <memory>

class EngineView;

/// The in-process engine: a host and an App messenger joined as a pair, the host's plugins and the
/// view the App fills. Needs a QApplication.
class QUILLOX_ENGINE_EXPORT Engine : public QObject {
    Q_OBJECT

public:
    explicit Engine(QObject* parent = nullptr);
    ~Engine() override;

    BinaryMessenger& hostMessenger() { return m_hostMessenger; }
    BinaryMessenger& appMessenger() { return m_appMessenger; }
    PluginRegistry& plugins() { return m_plugins; }
    EngineView& view() { return *m_view; }

private:
    // Destroyed bottom-up: the view and the plugins go before the messengers their channels use.
    BinaryMessenger m_hostMessenger;
    BinaryMessenger m_appMessenger;
    PluginRegistry m_plugins{m_hostMessenger};
    std::unique_ptr<EngineView> m_view;
};
