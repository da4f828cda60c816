/*
 * Listens on the link channel from construction on and passes its text events and errors on as
 * AppLinks signals.
 */
#include "core/links/channel_app_links.h"

#include "engine/event_channel.h"
#include "engine/platform_exception.h"

#include <QPointer>

ChannelAppLinks::ChannelAppLinks(BinaryMessenger& messenger, QObject* parent) : AppLinks(parent) {
    const EventChannel events(QString::fromLatin1(kEventChannel), messenger);
    // The callbacks share a guarded pointer, which turns null once this object is destroyed, so a
    // late event is dropped.
    QPointer<ChannelAppLinks> self(this);
    m_events = events.listen(
        {},
        [self](const QVariant& event) {
            if (self && event.canConvert<QString>()) {
                Q_EMIT self->linkReceived(QUrl(event.toString()));
            }
        },
        [self](const PlatformException& error) {
            if (self) {
                Q_EMIT self->linkError(error.message());
            }
        });
}

ChannelAppLinks::~ChannelAppLinks() = default;
