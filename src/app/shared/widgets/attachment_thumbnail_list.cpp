/*
 * Builds a fixed row of thumbnails once, in the constructor. It first picks the available images
 * up to the limit, then makes one slot for each, so the shown attachments and the slot widgets
 * share the same indexes. Taps on a square are passed on with the attachment it stands for.
 */
#include "shared/widgets/attachment_thumbnail_list.h"

#include "shared/widgets/attachment_thumbnail_widget.h"

#include <QHBoxLayout>

AttachmentThumbnailList::AttachmentThumbnailList(Options options, QWidget* parent)
    : QScrollArea(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("attachmentThumbnailList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    for (const AttachmentModel& attachment : m_options.attachments) {
        // Tested before appending, so a maximum of 0 shows nothing.
        if (m_shown.size() >= m_options.maxThumbnails) {
            break;
        }
        if (attachment.type == AttachmentType::image && attachment.isAvailable) {
            m_shown.append(attachment);
        }
    }
    if (m_shown.isEmpty()) {
        setFixedHeight(0);
        hide();
        return;
    }
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);
    for (const AttachmentModel& attachment : m_shown) {
        const QString source = attachment.displayUrl();
        QWidget* slot = nullptr;
        if (source.isEmpty()) {
            // The zero-sized widget is still a layout item, so the spacing around it stays and the
            // indexes keep matching.
            slot = new QWidget(content);
            slot->setObjectName(QStringLiteral("emptyThumbnailSlot"));
            slot->setFixedSize(0, 0);
        } else {
            AttachmentThumbnailWidget::Options square;
            square.attachment = attachment;
            square.displayUrl = source;
            square.size = m_options.thumbnailSize;
            square.loader = m_options.loader;
            // Captured by value, because the tap comes long after the loop variable is gone.
            square.onTap = [onTap = m_options.onTap, attachment] {
                if (onTap) {
                    onTap(attachment);
                }
            };
            slot = new AttachmentThumbnailWidget(square, content);
        }
        row->addWidget(slot, 0, Qt::AlignVCenter);
        m_slots.append(slot);
    }
    // The area does not resize its content, so the row takes its full width here: three 40-pixel
    // squares and two gaps of 6 make 132.
    content->adjustSize();
    setWidget(content);
    setFixedHeight(m_options.thumbnailSize.height());
}

QSize AttachmentThumbnailList::sizeHint() const {
    if (m_shown.isEmpty()) {
        return {0, 0};
    }
    const QWidget* content = widget();
    return {content ? content->sizeHint().width() : 0, m_options.thumbnailSize.height()};
}
