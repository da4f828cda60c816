/*
 * Carries links from the host to the App through one stream object, shared with the event channel.
 * A link is checked for its scheme, then sent directly while the App listens or queued until it
 * does.
 */
#include "host/general/link_channel.h"

#include "engine/event_channel.h"
#include "engine/stream_handler.h"

#include <QUrl>

#include <cstdio>

namespace {

constexpr char kEventChannel[] = "com.halvora/links";

void hostLog(const QString& text) {
    std::fprintf(stdout, "🔗 [LinkChannel] %s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace

class LinkChannel::Stream final : public StreamHandler {
public:
    void onListen(const QVariant&, EventSink sink) override {
        m_sink = sink;
        // The queue is emptied before sending, so a later listen does not deliver the same links
        // again.
        for (const QString& link : std::exchange(m_pending, {})) {
            m_sink->success(link);
        }
    }
    // Without a sink, send() goes back to queueing, and the links wait for the next listen.
    void onCancel(const QVariant&) override { m_sink.reset(); }

    void send(const QString& link) {
        if (m_sink) {
            m_sink->success(link);
        } else {
            m_pending.append(link);
        }
    }

private:
    std::optional<EventSink> m_sink;
    QStringList m_pending;
};

LinkChannel::LinkChannel(BinaryMessenger& hostMessenger, std::optional<QString> initialLink)
    : m_stream(std::make_shared<Stream>()), m_messenger(&hostMessenger) {
    // Nobody can be listening yet, so the first link enters the queue ahead of any later one.
    if (initialLink) {
        deliver(*initialLink);
    }
    EventChannel(QString::fromLatin1(kEventChannel), hostMessenger).setStreamHandler(m_stream);
}

LinkChannel::~LinkChannel() {
    // Uses the messenger again, which must therefore outlive this object.
    EventChannel(QString::fromLatin1(kEventChannel), *m_messenger).setStreamHandler(nullptr);
}

void LinkChannel::deliver(const QString& link) {
    if (!isAppLink(link)) {
        hostLog(QStringLiteral("dropped a link outside the app's scheme"));
        return;
    }
    m_stream->send(link);
}

bool LinkChannel::isAppLink(const QString& link) {
    const QUrl url(link, QUrl::StrictMode);
    // QUrl stores the scheme in lower case, so a link written with COM.HALVORA matches too.
    return url.isValid() && url.scheme() == QString::fromLatin1(kScheme);
}

std::optional<QString> LinkChannel::linkFromArguments(const QStringList& arguments) {
    // Skips the program's own path at index 0.
    for (const QString& argument : arguments.mid(1)) {
        if (isAppLink(argument)) {
            return argument;
        }
    }
    return std::nullopt;
}
