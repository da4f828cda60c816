#pragma once

#include "engine/engine_export.h"
#include "engine/method_call.h"

#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>

class BinaryMessenger;

/// A named channel of method calls over a messenger: calls go to the handler on the peer messenger.
class QUILLOX_ENGINE_EXPORT MethodChannel {
public:
    /// Answers a call with its result; throwing PlatformException answers that error, throwing
    /// MissingPluginException answers "not implemented", any other exception an "error".
    using Handler = std::function<QCoro::Task<QVariant>(const MethodCall&)>;

    MethodChannel(QString name, BinaryMessenger& messenger);

    const QString& name() const { return m_name; }

    /// The peer's result. Fails with PlatformException for an error answer, MissingPluginException
    /// when nobody answers, std::invalid_argument when the arguments cannot be encoded.
    QCoro::Task<QVariant> invokeMethod(const QString& method, const QVariant& arguments = {}) const;
    /// Installs the handler for calls from the peer; an empty handler removes it.
    void setMethodCallHandler(Handler handler) const;

private:
    QString m_name;
    BinaryMessenger* m_messenger;
};
