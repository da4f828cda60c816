#pragma once

#include "engine/event_sink.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class BinaryMessenger;

/// Serves the App the links of the app's URL scheme over the event channel "com.halvora/links": the link
/// this start was given first, then every later one. Links of any other scheme are dropped here.
class LinkChannel {
public:
    static constexpr char kScheme[] = "com.halvora";

    LinkChannel(BinaryMessenger& hostMessenger, std::optional<QString> initialLink);
    ~LinkChannel();

    /// Sends `link` to the App, or keeps it until the App listens.
    void deliver(const QString& link);

    /// Whether `link` belongs to the app's scheme.
    static bool isAppLink(const QString& link);
    /// The first argument that is a link of the app's scheme.
    static std::optional<QString> linkFromArguments(const QStringList& arguments);

private:
    class Stream;

    std::shared_ptr<Stream> m_stream;
    BinaryMessenger* m_messenger;
};
