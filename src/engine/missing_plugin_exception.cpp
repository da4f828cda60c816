#include "engine/missing_plugin_exception.h"

MissingPluginException::MissingPluginException(QString method, QString channel)
    : m_method(std::move(method)),
      m_channel(std::move(channel)),
      m_what(QStringLiteral("No implementation found for method %1 on channel %2")
                 .arg(m_method, m_channel)
                 .toStdString()) {}

const char* MissingPluginException::what() const noexcept {
    return m_what.c_str();
}
