/*
 * Joins an anchor widget to the attachment options card. The anchor fills this widget without
 * margins, and an AnchoredPortal does the opening and closing; setVisibleFlag just forwards to it.
 * Dismissals from the portal and from the card's rows end in the same callback.
 */
#include "features/home/widgets/attachments/attachment_options_portal.h"

#include "features/home/widgets/anchored_portal.h"
#include "platform/time/clock.h"

#include <QVBoxLayout>

AttachmentOptionsPortal::AttachmentOptionsPortal(Options options, QWidget* parent)
    : AttachmentOptionsPortal(std::move(options), Clock::system(), parent) {}

// Only the callbacks are moved out of the options, so the child and the visibility flag can still
// be read in the body.
AttachmentOptionsPortal::AttachmentOptionsPortal(Options options, Clock& clock, QWidget* parent)
    : QWidget(parent), m_callbacks(std::move(options.callbacks)) {
    setObjectName(QStringLiteral("attachmentOptionsPortal"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_child = options.child ? options.child : new QWidget;
    layout->addWidget(m_child);

    AnchoredPortal::Options portal;
    portal.placement = AnchoredPortal::Placement::below;
    portal.onDismiss = [this] {
        if (m_callbacks.onDismiss) {
            m_callbacks.onDismiss();
        }
    };
    // Each card built gets its own copy of the callbacks, leaving the member intact for the next
    // one.
    portal.buildCard = [this](QWidget* layer) { return new AttachmentOptionsOverlay(m_callbacks, layer); };
    portal.cardRadius = AttachmentOptionsOverlay::kRadius;
    m_portal = new AnchoredPortal(this, std::move(portal), options.isVisible, clock);
}

AttachmentOptionsPortal::~AttachmentOptionsPortal() = default;

void AttachmentOptionsPortal::setVisibleFlag(bool visible) {
    m_portal->setVisibleFlag(visible);
}
