#include "engine/plugin_registry.h"

#include <algorithm>
#include <stdexcept>

PluginRegistry::PluginRegistry(BinaryMessenger& hostMessenger) : m_messenger(&hostMessenger) {}

PluginRegistry::~PluginRegistry() = default;

void PluginRegistry::registerPlugin(const QString& name, std::unique_ptr<Plugin> plugin) {
    if (!plugin) {
        throw std::invalid_argument("PluginRegistry: no plugin given for " + name.toStdString());
    }
    if (hasPlugin(name)) {
        throw std::invalid_argument("PluginRegistry: a plugin named " + name.toStdString() +
                                    " is already registered");
    }
    plugin->attach(*m_messenger);
    m_plugins.emplace_back(name, std::move(plugin));
}

bool PluginRegistry::hasPlugin(const QString& name) const {
    return std::any_of(m_plugins.cbegin(), m_plugins.cend(),
                       [&name](const auto& entry) { return entry.first == name; });
}

QStringList PluginRegistry::pluginNames() const {
    QStringList names;
    names.reserve(qsizetype(m_plugins.size()));
    for (const auto& entry : m_plugins) {
        names.append(entry.first);
    }
    return names;
}
