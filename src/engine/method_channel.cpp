#include "engine/method_channel.h"

#include "engine/binary_messenger.h"
#include "engine/error_envelope.h"
#include "engine/missing_plugin_exception.h"
#include "engine/platform_exception.h"
#include "engine/standard_method_codec.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

namespace {

// Shared by the reply callback and the awaiting coroutine. The awaiter clears `waiter` when its
// frame goes, so a reply that comes later finds nobody to resume.
struct ReplyState {
    std::optional<std::optional<QByteArray>> reply;
    std::coroutine_handle<> waiter;
};

class ReplyAwaiter {
public:
    explicit ReplyAwaiter(std::shared_ptr<ReplyState> state) : m_state(std::move(state)) {}
    ReplyAwaiter(ReplyAwaiter&&) = default;
    ReplyAwaiter& operator=(ReplyAwaiter&&) = delete;
    ~ReplyAwaiter() {
        if (m_state) {
            m_state->waiter = nullptr;
        }
    }

    bool await_ready() const noexcept { return m_state->reply.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { m_state->waiter = waiter; }
    std::optional<QByteArray> await_resume() { return std::move(*m_state->reply); }

private:
    std::shared_ptr<ReplyState> m_state;
};

// Runs detached, so it must never let an exception escape: QCoro would swallow it and the caller
// would hear nothing. Everything is taken by value because the messenger's event is gone by the
// time the handler resumes.
QCoro::Task<> answerCall(MethodChannel::Handler handler, QByteArray message,
                         BinaryMessenger::BinaryReply reply) {
    QByteArray answer;
    try {
        const MethodCall call = StandardMethodCodec::decodeMethodCall(message);
        const QVariant result = co_await handler(call);
        answer = StandardMethodCodec::encodeSuccessEnvelope(result);
    } catch (const PlatformException& error) {
        answer = errorEnvelope(error.code(), error.message(), error.details());
    } catch (const MissingPluginException&) {
        reply(std::nullopt);
        co_return;
    } catch (const std::exception& error) {
        answer = errorEnvelope(QStringLiteral("error"), QString::fromUtf8(error.what()));
    } catch (...) {
        answer = errorEnvelope(QStringLiteral("error"), QStringLiteral("Unknown error"));
    }
    reply(answer);
}

}  // namespace

MethodChannel::MethodChannel(QString name, BinaryMessenger& messenger)
    : m_name(std::move(name)), m_messenger(&messenger) {}

QCoro::Task<QVariant> MethodChannel::invokeMethod(const QString& method, const QVariant& arguments) const {
    // The task starts at once, so everything read through references happens before the first
    // suspension; after it only these copies are used.
    const QString channel = m_name;
    const QString methodName = method;
    const QByteArray message = StandardMethodCodec::encodeMethodCall(MethodCall{method, arguments});

    auto state = std::make_shared<ReplyState>();
    m_messenger->send(channel, message, [state](std::optional<QByteArray> reply) {
        state->reply = std::move(reply);
        if (const std::coroutine_handle<> waiter = std::exchange(state->waiter, nullptr)) {
            waiter.resume();
        }
    });
    const std::optional<QByteArray> reply = co_await ReplyAwaiter(state);
    if (!reply) {
        throw MissingPluginException(methodName, channel);
    }
    co_return StandardMethodCodec::decodeEnvelope(*reply);
}

void MethodChannel::setMethodCallHandler(Handler handler) const {
    if (!handler) {
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    m_messenger->setMessageHandler(
        m_name,
        [handler = std::move(handler)](const QByteArray& message, BinaryMessenger::BinaryReply reply) {
            answerCall(handler, message, std::move(reply));
        });
}
