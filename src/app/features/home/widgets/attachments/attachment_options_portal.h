#pragma once

#include "features/home/widgets/attachments/attachment_options_overlay.h"

#include <QWidget>

class AnchoredPortal;
class Clock;

/// Wraps an anchor (the attach button) and floats the attachment options card 8 below it while the
/// visibility flag says so. A press outside the card calls `onDismiss`.
class AttachmentOptionsPortal : public QWidget {
    Q_OBJECT

public:
    struct Options {
        bool isVisible = false;
        AttachmentOptionCallbacks callbacks;
        /// Taken; drawn unchanged and the card's anchor.
        QWidget* child = nullptr;
    };

    explicit AttachmentOptionsPortal(Options options, QWidget* parent = nullptr);
    AttachmentOptionsPortal(Options options, Clock& clock, QWidget* parent = nullptr);
    ~AttachmentOptionsPortal() override;

    /// A rebuild with a new flag: only a change opens or closes the card.
    void setVisibleFlag(bool visible);

    QWidget* child() const { return m_child; }
    AnchoredPortal* portal() const { return m_portal; }

private:
    AttachmentOptionCallbacks m_callbacks;
    QWidget* m_child = nullptr;
    AnchoredPortal* m_portal = nullptr;
};
