#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class Clock;
class HttpClient;
class NetworkImageLoader;
class QLabel;
class ZoomableImageView;
class ZunoButton;

/// A full-height sheet showing one picture to zoom (0.5 to 4 times) and pan, with Save (to a file the user
/// chooses) and Copy (to the clipboard as PNG). The picture is given as its bytes or as an http(s) address,
/// which is downloaded when needed.
class ImageViewerBottomSheet : public ZunoWidget {
    Q_OBJECT

public:
    /// The largest picture downloaded for Save and Copy, unless the options say otherwise.
    static constexpr qint64 kMaxDownloadBytes = 25 * 1024 * 1024;
    static constexpr std::chrono::seconds kDownloadTimeout{30};

    struct Options {
        /// The encoded picture; saved unchanged.
        std::optional<QByteArray> imageData{};
        /// Where the picture is fetched from when no bytes are given.
        std::optional<QString> imageUrl{};
        /// The picture's place among its siblings, from 0, and their number.
        int index = 0;
        int total = 1;
        /// The loader that draws an address's picture; the process-wide one when null.
        NetworkImageLoader* loader = nullptr;
        /// Names the saved file by its time; the system clock when null.
        const Clock* clock = nullptr;
        /// A download for Save and Copy larger than this fails.
        qint64 maxDownloadBytes = kMaxDownloadBytes;
    };

    /// Opens the sheet over the window of `context` and completes when it is closed.
    static QCoro::Task<void> show(QWidget* context, Options options);

    explicit ImageViewerBottomSheet(Options options, QWidget* parent = nullptr);
    ~ImageViewerBottomSheet() override;

    /// The counter's text, "2 / 3"; empty for a single picture.
    static QString counterText(int index, int total);

    /// Asks where to save the picture and writes it there; every outcome ends in a toast but a cancel.
    QCoro::Task<void> saveImage();
    /// Puts the picture on the clipboard as PNG; every outcome ends in a toast.
    QCoro::Task<void> copyToClipboard();

    const Options& options() const { return m_options; }
    ZoomableImageView* imageView() const { return m_view; }
    /// Whether the error box shows in place of the picture.
    bool showsError() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    /// The picture's bytes for Save or Copy: the given ones, else downloaded. Nothing, after the toast
    /// `noDataText`, when there is no picture; nothing when the sheet went away meanwhile. Throws when
    /// the download fails.
    QCoro::Task<std::optional<QByteArray>> actionBytes(QString noDataText);
    void showPicture(const QImage& image);
    void close();

    Options m_options;
    std::unique_ptr<HttpClient> m_client;
    ZoomableImageView* m_view = nullptr;
    QWidget* m_errorBox = nullptr;
};
