#pragma once

#include "data/models/attachment_model.h"

#include <QList>
#include <QScrollArea>
#include <QSize>

#include <functional>

class NetworkImageLoader;

/// A short row of image thumbnails for a chat in the history list: the first `maxThumbnails` images marked
/// available, `spacing` apart, in one row that scrolls sideways. Further images are left out without a
/// count; an image without a display source keeps its place as an empty slot. Without images the row
/// takes no room.
class AttachmentThumbnailList : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int kSpacing = 6;

    struct Options {
        QList<AttachmentModel> attachments{};
        QSize thumbnailSize{40, 40};
        int maxThumbnails = 3;
        std::function<void(const AttachmentModel&)> onTap{};
        /// The loader pictures come through; the process-wide one when null.
        NetworkImageLoader* loader = nullptr;
    };

    explicit AttachmentThumbnailList(Options options, QWidget* parent = nullptr);

    /// The attachments the row shows, in order, empty slots included.
    const QList<AttachmentModel>& shownAttachments() const { return m_shown; }
    /// One widget per shown attachment: a thumbnail, or an empty slot of no size.
    QList<QWidget*> slotWidgets() const { return m_slots; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    Options m_options;
    QList<AttachmentModel> m_shown;
    QList<QWidget*> m_slots;
};
