#pragma once

#include "engine/engine_export.h"

#include <QString>

#include <exception>
#include <string>

/// Nobody on the other side handles the method: no handler, a handler that said "not implemented",
/// or no peer at all. A method handler throws it to say "not implemented".
class QUILLOX_ENGINE_EXPORT MissingPluginException : public std::exception {
public:
    MissingPluginException(QString method, QString channel);

    const QString& method() const { return m_method; }
    const QString& channel() const { return m_channel; }
    /// "No implementation found for method M on channel C".
    const char* what() const noexcept override;

private:
    QString m_method;
    QString m_channel;
    std::string m_what;
};
