#pragma once

#include "data/models/attachment_display_data.h"
#include "data/models/attachment_model.h"
#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_widget.h"

#include <QSize>
#include <QString>

#include <memory>
#include <optional>

class AttachmentDisplayService;
class NetworkImageLoader;
class UrlLauncher;

/// The tile of one stored attachment in a message: a spinner while the display decision is made, then the
/// image square, the document or other-file box, or the notice that it cannot be shown. Tapping an image
/// opens it full screen; tapping a document opens it in the desktop's application for it.
class AttachmentDisplayWidget : public ZunoWidget {
    Q_OBJECT

public:
    enum class Tile { loading, image, document, other, unavailable };

    struct Options {
        AttachmentModel attachment{};
        QSize size{150, 150};
        Qt::AspectRatioMode fit = Qt::KeepAspectRatioByExpanding;
        /// Who decides how the attachment shows; the container's service, else a service of its own.
        std::shared_ptr<AttachmentDisplayService> service{};
        /// The loader pictures come through; the process-wide one when null.
        NetworkImageLoader* loader = nullptr;
        /// What opens documents; the desktop's launcher when null.
        UrlLauncher* launcher = nullptr;
    };

    explicit AttachmentDisplayWidget(Options options, QWidget* parent = nullptr);
    ~AttachmentDisplayWidget() override;

    /// Shows `attachment` instead, asking for its display decision again.
    void setAttachment(const AttachmentModel& attachment);

    Tile tile() const { return m_tile; }
    /// The decision the tile shows; none while it is being made.
    const std::optional<AttachmentDisplayData>& decision() const { return m_decision; }
    /// The widget that draws the current tile.
    QWidget* tileWidget() const { return m_tileWidget; }

    /// The icon of a document by its MIME type: PDF, text document (word, document), table (sheet, excel),
    /// slides (presentation, powerpoint), text snippet (text), else a plain file; the first match wins.
    static ZunoGlyph getDocumentIcon(const QString& mimeType);

    QSize sizeHint() const override { return m_options.size; }

Q_SIGNALS:
    void tileChanged(AttachmentDisplayWidget::Tile tile);

private:
    void requestDecision();
    void showDecision(const AttachmentDisplayData& decision);
    void showTile(Tile tile, QWidget* widget);
    void showUnavailable(const AttachmentModel& attachment, const QString& reason);
    void handleImageTap(const AttachmentModel& attachment, const QString& displayUrl);
    void handleDocumentTap(const AttachmentModel& attachment, const QString& displayUrl);
    void handleOtherAttachmentTap(const AttachmentModel& attachment);

    Options m_options;
    Tile m_tile = Tile::loading;
    std::optional<AttachmentDisplayData> m_decision;
    QWidget* m_tileWidget = nullptr;
    // Counts the requests, so a decision that arrives after a newer request was made is dropped.
    int m_requestNumber = 0;
};
