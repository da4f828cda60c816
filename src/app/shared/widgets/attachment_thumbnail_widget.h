#pragma once

#include "data/models/attachment_model.h"
#include "shared/widgets/zuno_widget.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class NetworkImageLoader;

/// The rounded image square of an attachment: its thumbnail bytes when they decode, else the picture at
/// its display source (an address starting with "http" through the network loader, anything else as a
/// file), scaled to fill the square. A spinner shows while a download runs, an error placeholder when
/// nothing can be drawn.
class AttachmentThumbnailWidget : public ZunoWidget {
    Q_OBJECT

public:
    enum class Content { loading, image, error };

    struct Options {
        AttachmentModel attachment{};
        /// A local path or an address.
        QString displayUrl{};
        QSize size{150, 150};
        /// Cover (KeepAspectRatioByExpanding) fills the square and crops; KeepAspectRatio shows it all.
        Qt::AspectRatioMode fit = Qt::KeepAspectRatioByExpanding;
        std::function<void()> onTap{};
        /// The loader to fetch through; the process-wide one when null.
        NetworkImageLoader* loader = nullptr;
    };

    explicit AttachmentThumbnailWidget(Options options, QWidget* parent = nullptr);

    Content content() const { return m_content; }
    /// The decoded picture while `content` is image.
    const QImage& image() const { return m_image; }
    const Options& options() const { return m_options; }

    QSize sizeHint() const override { return m_options.size; }

Q_SIGNALS:
    void contentChanged(AttachmentThumbnailWidget::Content content);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void load();
    void loadFromNetwork();
    void setContent(Content content, QImage image = {});
    void buildPlaceholder();

    Options m_options;
    Content m_content = Content::loading;
    QImage m_image;
    QWidget* m_placeholder = nullptr;
};
