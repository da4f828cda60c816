#pragma once

#include "engine/engine_export.h"
#include "engine/plugin.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class BinaryMessenger;

/// The host's plugins by name, each attached to the host messenger when it is registered.
class QUILLOX_ENGINE_EXPORT PluginRegistry {
public:
    explicit PluginRegistry(BinaryMessenger& hostMessenger);
    PluginRegistry(const PluginRegistry&) = delete;
    PluginRegistry& operator=(const PluginRegistry&) = delete;
    ~PluginRegistry();

    /// Attaches and keeps `plugin`; throws std::invalid_argument for a taken name or a null plugin.
    void registerPlugin(const QString& name, std::unique_ptr<Plugin> plugin);
    bool hasPlugin(const QString& name) const;
    /// The names in registration order.
    QStringList pluginNames() const;

private:
    BinaryMessenger* m_messenger;
    std::vector<std::pair<QString, std::unique_ptr<Plugin>>> m_plugins;
};
