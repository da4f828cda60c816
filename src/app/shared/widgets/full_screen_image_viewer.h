#pragma once

#include "data/models/attachment_model.h"
#include "shared/widgets/zuno_widget.h"

#include <QString>

class ElidedLabel;
class NetworkImageLoader;
class ZoomableImageView;
class ZunoLoading;

/// The page an image attachment opens into: black, a bar with the file's name and a back arrow, and the
/// picture to pan and zoom. An address starting with "http" is downloaded, anything else read as a file.
/// It covers the whole window until the user goes back (the arrow or Escape).
class FullScreenImageViewer : public ZunoWidget {
    Q_OBJECT

public:
    enum class Content { loading, image, error };

    /// Opens the page over the app's root that holds `context` (see overlayHost); null for a null `context`.
    static FullScreenImageViewer* open(QWidget* context, const AttachmentModel& attachment,
                                       const QString& displayUrl, NetworkImageLoader* loader = nullptr);

    Content content() const { return m_content; }
    ZoomableImageView* imageView() const { return m_view; }
    /// Closes the page.
    void goBack();

Q_SIGNALS:
    void contentChanged(FullScreenImageViewer::Content content);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    FullScreenImageViewer(const AttachmentModel& attachment, const QString& displayUrl, QWidget* window);
    void fitWindow();
    void loadFromNetwork(NetworkImageLoader& loader);
    void show(Content content, const QImage& image = {});

    QString m_displayUrl;
    ElidedLabel* m_title = nullptr;
    Content m_content = Content::loading;
    ZoomableImageView* m_view = nullptr;
    ZunoLoading* m_spinner = nullptr;
    QWidget* m_errorView = nullptr;
    ElidedLabel* m_errorText = nullptr;
};
