/*
 * Builds the notice that stands in for an attachment: it picks an icon, texts and colours, then
 * lays them out once in a centred column. A given reason wins; otherwise the attachment's type
 * selects a table and its storage type and cloud URL select the row. The choice is made in the
 * constructor and kept in m_info, so later changes to an attachment need a new widget. Colours
 * travel as functions of a widget, which lets the labels follow the theme after the notice was
 * chosen.
 */
#include "shared/widgets/attachment_unavailable_widget.h"

#include "shared/widgets/attachment_tile_icon.h"
#include "shared/widgets/attachment_tile_style.h"
#include "shared/widgets/elided_label.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

// The colour roles are stored as functions and not yet called, so a notice can be made before
// there is a widget or theme to ask.
UnavailabilityInfo unavailableNotice(ZunoGlyph icon, const char* title, const char* subtitle) {
    return {icon, QString::fromUtf8(title), QString::fromUtf8(subtitle), AttachmentTileStyle::outlineColor,
            AttachmentTileStyle::onSurfaceVariantColor};
}

bool storedLocally(const AttachmentModel& attachment) {
    return attachment.storageType == AttachmentStorageType::local ||
           attachment.storageType == AttachmentStorageType::both;
}

// The rows of the image and the document tables differ only in their glyphs and texts; the conditions
// are the same and tried in the same order.
struct UnavailableTable {
    UnavailabilityInfo cloud;
    UnavailabilityInfo local;
    UnavailabilityInfo sync;
    UnavailabilityInfo otherwise;
};

// The first matching row wins, so the order matters. An attachment stored in both places without a
// cloud URL gets the local row, and only one with a URL reaches the sync row. Cloud storage
// without a URL, or local storage with one, falls through to the last row.
UnavailabilityInfo pickUnavailableRow(const AttachmentModel& attachment, const UnavailableTable& table) {
    if (attachment.hasCloudUrl() && attachment.storageType == AttachmentStorageType::cloud) {
        return table.cloud;
    }
    if (storedLocally(attachment) && !attachment.hasCloudUrl()) {
        return table.local;
    }
    if (attachment.storageType == AttachmentStorageType::both) {
        return table.sync;
    }
    return table.otherwise;
}

UnavailabilityInfo imageUnavailabilityInfo(const AttachmentModel& attachment) {
    // Built on the first call and shared by later ones. That works because a row holds fixed texts
    // and colour functions, nothing taken from the attachment or from a theme.
    static const UnavailableTable table{
        unavailableNotice(ZunoGlyph::cloudOff, "Cloud Image Unavailable",
                          "Could not load from cloud storage"),
        unavailableNotice(ZunoGlyph::imageNotSupported, "Local Image Unavailable", "Original file not found"),
        unavailableNotice(ZunoGlyph::syncProblem, "Image Sync Issue", "Available in neither location"),
        unavailableNotice(ZunoGlyph::imageNotSupported, "Image Unavailable", "Could not load image"),
    };
    return pickUnavailableRow(attachment, table);
}

UnavailabilityInfo documentUnavailabilityInfo(const AttachmentModel& attachment) {
    static const UnavailableTable table{
        unavailableNotice(ZunoGlyph::cloudOff, "Cloud Document Unavailable", "Could not access from cloud"),
        unavailableNotice(ZunoGlyph::file, "Local Document Unavailable", "Original file not found"),
        unavailableNotice(ZunoGlyph::syncProblem, "Document Sync Issue", "Available in neither location"),
        unavailableNotice(ZunoGlyph::file, "Document Unavailable", "Could not access document"),
    };
    return pickUnavailableRow(attachment, table);
}

}  // namespace

UnavailabilityInfo AttachmentUnavailableWidget::getUnavailabilityInfo(const AttachmentModel& attachment,
                                                                      const std::optional<QString>& reason) {
    // An empty reason counts as none; otherwise the notice would have a heading and no
    // explanation.
    if (reason && !reason->isEmpty()) {
        return {ZunoGlyph::errorOutline, QStringLiteral("Error"), *reason, AttachmentTileStyle::errorColor,
                AttachmentTileStyle::onSurfaceVariantColor};
    }
    switch (attachment.type) {
        case AttachmentType::image:
            return imageUnavailabilityInfo(attachment);
        case AttachmentType::document:
            return documentUnavailabilityInfo(attachment);
        // Leaves the switch for the general notice below, which does not look at where the file is
        // stored.
        case AttachmentType::other:
            break;
    }
    return unavailableNotice(ZunoGlyph::attachment, "Attachment Unavailable", "Could not access file");
}

// The options are moved into m_options first and m_info is worked out from that member, so
// m_options must stay declared before m_info. The parameter is not to be read after the move.
AttachmentUnavailableWidget::AttachmentUnavailableWidget(Options options, QWidget* parent)
    : ZunoWidget(parent),
      m_options(std::move(options)),
      m_info(getUnavailabilityInfo(m_options.attachment, m_options.reason)) {
    setObjectName(QStringLiteral("attachmentUnavailable"));
    setFixedSize(m_options.size);
    const bool image = m_options.attachment.type == AttachmentType::image;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 8, 6, 8);
    column->setSpacing(3);
    // This stretch and the one at the end share the spare height, which keeps the rows together in
    // the middle.
    column->addStretch();
    m_icon = new AttachmentTileIcon(QStringLiteral("unavailableIcon"), m_info.icon, image ? 32 : 24,
                                    m_info.iconColor, this);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_title = AttachmentTileStyle::label(QStringLiteral("unavailableTitle"), m_info.title, 1,
                                         {11, 500, false, m_info.textColor}, this);
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);
    // With an empty subtitle no label is made and m_subtitle stays null; m_name likewise stays
    // null for images and nameless files. Code using either must check it.
    if (!m_info.subtitle.isEmpty()) {
        m_subtitle = AttachmentTileStyle::label(
            QStringLiteral("unavailableSubtitle"), m_info.subtitle, 2,
            {AttachmentTileStyle::kSmallTextSize, 400, false, AttachmentTileStyle::onSurfaceVariantColor},
            this);
        m_subtitle->setAlignment(Qt::AlignCenter);
        column->addWidget(m_subtitle);
    }
    if (!image && !m_options.attachment.name.isEmpty()) {
        m_name = AttachmentTileStyle::label(
            QStringLiteral("unavailableName"), m_options.attachment.name, 1,
            {AttachmentTileStyle::kSmallTextSize, 400, true, AttachmentTileStyle::onSurfaceVariantColor},
            this);
        m_name->setAlignment(Qt::AlignCenter);
        column->addWidget(m_name);
    }
    column->addStretch();
}

void AttachmentUnavailableWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // No fill is passed, so the box takes the theme's highest surface colour.
    AttachmentTileStyle::paintBox(painter, rect(), this);
}
