/*
 * Shows one picture in a bottom sheet, from bytes or from an address, with buttons to save and
 * copy it. The constructor builds the layout and starts the loading, and showPicture() swaps
 * between the picture and an error box. Both buttons get their data from actionBytes(), which
 * hands out the encoded bytes, not the displayed image, and downloads them for an address. Saving
 * and copying run as detached coroutines that turn their failures into messages. The sheet can
 * close during any wait, so what is needed later is fetched before it or guarded.
 */
#include "shared/widgets/image_viewer_bottom_sheet.h"

#include "core/errors/detached_task.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/services/file_picker.h"
#include "l10n/app_localizations.h"
#include "platform/http/http_client.h"
#include "platform/time/clock.h"
#include "shared/services/global_message_service.h"
#include "shared/services/network_image_loader.h"
#include "shared/services/sheets.h"
#include "shared/utils/haptic_utils.h"
#include "shared/utils/kit_texts.h"
#include "shared/widgets/zoomable_image_view.h"
#include "shared/widgets/zuno_bottom_sheet.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_icon_button.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSaveFile>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

namespace {

constexpr int kViewerErrorBoxSide = 200;

// The "2 / 3" pill of the viewer's top bar.
class ImageCounterPill : public ZunoWidget {
public:
    ImageCounterPill(const QString& text, QWidget* parent) : ZunoWidget(parent), m_text(text) {
        setObjectName(QStringLiteral("imageCounter"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override {
        const QFontMetrics metrics(pillFont());
        // Leaves 12 on each side and 6 above and below the centred text. paintEvent() must use the
        // same font, or the text would no longer fit the measured size.
        return {metrics.horizontalAdvance(m_text) + 24, metrics.height() + 12};
    }

protected:
    void applyTheme() override {
        // The theme's font decides the size hint, so a repaint alone would leave the pill at its
        // old size.
        updateGeometry();
        update();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.surfaceVariant);
        // A radius of half the height turns both ends into half circles.
        painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        painter.setPen(colors.onSurfaceVariant);
        painter.setFont(pillFont());
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QFont pillFont() const {
        return ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).labelMedium);
    }
    QString m_text;
};

// The picture that could not be drawn: an error icon above "Error" in the error colours.
class ImageErrorBox : public ZunoWidget {
public:
    explicit ImageErrorBox(QWidget* parent) : ZunoWidget(parent) {
        setObjectName(QStringLiteral("imageViewerError"));
        setFixedSize(kViewerErrorBoxSide, kViewerErrorBoxSide);
        auto* column = new QVBoxLayout(this);
        column->addStretch();
        ZunoSVGIcon::Options icon;
        icon.glyph = ZunoGlyph::errorOutline;
        icon.size = 48;
        m_icon = new ZunoSVGIcon(icon, this);
        column->addWidget(m_icon, 0, Qt::AlignHCenter);
        m_label = new QLabel(this);
        m_label->setTextFormat(Qt::PlainText);
        m_label->setObjectName(QStringLiteral("imageViewerErrorText"));
        m_label->setAlignment(Qt::AlignCenter);
        column->addWidget(m_label);
        column->addStretch();
    }

protected:
    void applyTheme() override {
        const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
        m_icon->setColor(colors.onErrorContainer);
        // The constructor leaves the label empty, so the wording as well as the colours comes from
        // here.
        m_label->setText(kitTexts(this).error());
        QPalette palette = m_label->palette();
        palette.setColor(QPalette::WindowText, colors.onErrorContainer);
        m_label->setPalette(palette);
        m_label->setFont(ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).bodyMedium));
        update();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ZunoContextExtension::colorScheme(this).errorContainer);
        painter.drawRoundedRect(rect(), 12, 12);
    }

private:
    ZunoSVGIcon* m_icon = nullptr;
    QLabel* m_label = nullptr;
};

// The file name ending that the bytes' own format calls for; PNG when it cannot be told.
QString savedImageExtension(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer).toLower();
    // Both spellings of the format end in the one usual file ending.
    if (format == "jpeg" || format == "jpg") {
        return QStringLiteral("jpg");
    }
    if (format == "gif" || format == "webp" || format == "bmp" || format == "tiff" || format == "heic" ||
        format == "heif") {
        return QString::fromLatin1(format);
    }
    // Reached for a format that was recognised but is not in the list above, as well as for bytes
    // that Qt can't identify.
    return QStringLiteral("png");
}

QByteArray pngBytesOf(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Throws instead of returning an empty array, so the failure reaches the catch block in
    // copyToClipboard() and no empty PNG is put on the clipboard.
    if (!image.save(&buffer, "PNG")) {
        throw std::runtime_error("The picture could not be encoded as PNG");
    }
    return png;
}

}  // namespace

QCoro::Task<void> ImageViewerBottomSheet::show(QWidget* context, Options options) {
    ZunoBottomSheet::Options sheet;
    sheet.objectName = QStringLiteral("imageViewerSheet");
    sheet.maxHeightFraction = 1.0;
    // paintEvent() draws the panel with its rounded top itself.
    sheet.transparent = true;
    QCoro::Task<QVariant> showing =
        Sheets::show(context, new ImageViewerBottomSheet(std::move(options)), sheet);
    // Resumes once the sheet has closed; its result is not used.
    co_await showing;
}

ImageViewerBottomSheet::ImageViewerBottomSheet(Options options, QWidget* parent)
    : ZunoWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("imageViewerBottomSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);

    auto* topBar = new QHBoxLayout;
    const QString counter = counterText(m_options.index, m_options.total);
    if (!counter.isEmpty()) {
        topBar->addWidget(new ImageCounterPill(counter, this));
    }
    topBar->addStretch();
    ZunoIconButton::Options closeOptions;
    closeOptions.icon = ZunoGlyph::close;
    closeOptions.onPressed = [this] { close(); };
    auto* closeButton = new ZunoIconButton(closeOptions, this);
    closeButton->setObjectName(QStringLiteral("imageViewerClose"));
    topBar->addWidget(closeButton);
    column->addLayout(topBar);

    auto* body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_view = new ZoomableImageView(body);
    bodyLayout->addWidget(m_view, 1);
    m_errorBox = new ImageErrorBox(this);
    m_errorBox->setParent(body);
    // Hidden explicitly, since showsError() reads that flag and must answer false until a picture
    // has failed.
    m_errorBox->hide();
    bodyLayout->addWidget(m_errorBox, 0, Qt::AlignCenter);
    column->addWidget(body, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    ZunoButton::Options save;
    save.text = QStringLiteral("Save");
    save.icon = ZunoGlyph::save;
    save.iconSize = 20;
    save.height = 48;
    save.style = ZunoButtonStyle::outlined;
    // The press handler can't wait for a coroutine, so the task is handed to detach() to run on
    // its own. Exceptions are handled inside saveImage().
    save.onPressed = [this] { detach(saveImage()); };
    auto* saveButton = new ZunoButton(save, this);
    saveButton->setObjectName(QStringLiteral("imageViewerSave"));
    buttons->addWidget(saveButton, 1);
    // Starts from the Save options so both buttons share height and icon size. Whatever differs
    // has to be set again, above all onPressed, or Copy would save.
    ZunoButton::Options copy = save;
    copy.text = QStringLiteral("Copy");
    copy.icon = ZunoGlyph::copy;
    copy.style = ZunoButtonStyle::filled;
    copy.onPressed = [this] { detach(copyToClipboard()); };
    auto* copyButton = new ZunoButton(copy, this);
    copyButton->setObjectName(QStringLiteral("imageViewerCopy"));
    buttons->addWidget(copyButton, 1);
    column->addLayout(buttons);

    // Bytes win over an address, and empty ones count as missing. Bytes that can't be decoded give
    // a null image and so the error box, without trying the address. All of this needs m_view and
    // m_errorBox, so it stays after the layout.
    if (m_options.imageData && !m_options.imageData->isEmpty()) {
        showPicture(QImage::fromData(*m_options.imageData));
    } else if (m_options.imageUrl && !m_options.imageUrl->isEmpty()) {
        NetworkImageLoader& loader = m_options.loader ? *m_options.loader : NetworkImageLoader::shared();
        // The sheet and the loader are passed as parameters, not captured, because the lambda is
        // gone once the coroutine first suspends. The loader must outlive the download; the sheet
        // need not.
        [](QPointer<ImageViewerBottomSheet> self, NetworkImageLoader& loader,
           QUrl address) -> QCoro::Task<void> {
            QCoro::Task<NetworkImage> loading = loader.load(std::move(address));
            const NetworkImage loaded = co_await loading;
            if (self) {
                // Only the image is looked at: a null one brings up the error box.
                self->showPicture(loaded.image);
            }
        }(this, loader, QUrl(*m_options.imageUrl));
    } else {
        showPicture({});
    }
}

ImageViewerBottomSheet::~ImageViewerBottomSheet() = default;

// The index counts from 0, so index 1 of 3 gives "2 / 3". With fewer than two pictures the text is
// empty and the constructor adds no pill.
QString ImageViewerBottomSheet::counterText(int index, int total) {
    if (total < 2) {
        return {};
    }
    return QString::number(index + 1) + QStringLiteral(" / ") + QString::number(total);
}

bool ImageViewerBottomSheet::showsError() const {
    // Asks for the box's own hidden flag, not isVisible(), which would also be false while the
    // sheet around it is not on screen.
    return !m_errorBox->isHidden();
}

QSize ImageViewerBottomSheet::sizeHint() const {
    // The sheet is as tall as the window allows.
    return {480, parentWidget() ? parentWidget()->height() : 800};
}

void ImageViewerBottomSheet::showPicture(const QImage& image) {
    m_view->setImage(image);
    m_view->setVisible(!image.isNull());
    m_errorBox->setVisible(image.isNull());
}

void ImageViewerBottomSheet::close() {
    HapticUtils::lightFeedback();
    // Outside a sheet there is nothing to close, and only the haptic feedback happens.
    if (ZunoBottomSheet* sheet = ZunoBottomSheet::of(this)) {
        sheet->finish(false);
    }
}

// Has three outcomes for its callers: the bytes, an exception whose text says what failed, or no
// value. No value means stop quietly, because either the message has already been shown here or
// the sheet has gone.
QCoro::Task<std::optional<QByteArray>> ImageViewerBottomSheet::actionBytes(QString noDataText) {
    if (m_options.imageData && !m_options.imageData->isEmpty()) {
        // Handed over as a copy: QCoro moves from an lvalue given to co_return, which would leave the
        // sheet without its picture for the next action.
        co_return std::optional<QByteArray>(*m_options.imageData);
    }
    if (!m_options.imageUrl || m_options.imageUrl->isEmpty()) {
        GlobalMessageService::show(MessageType::error, noDataText);
        co_return std::nullopt;
    }
    // m_options and m_client belong to the sheet, so they may be touched after a wait only once
    // this pointer has been tested.
    QPointer self(this);
    NetworkImageLoader& loader = m_options.loader ? *m_options.loader : NetworkImageLoader::shared();
    QCoro::Task<std::optional<QString>> checking = loader.refusalOf(QUrl(*m_options.imageUrl));
    const std::optional<QString> refusal = co_await checking;
    if (!self) {
        co_return std::nullopt;
    }
    // The loader's verdict on the address comes before the request is built, so a refused address
    // is not contacted by the code below.
    if (refusal) {
        throw std::runtime_error(refusal->toStdString());
    }
    // Made at the first download and kept for later ones, so a sheet that only uses its own bytes
    // creates no client.
    if (!m_client) {
        m_client = std::make_unique<HttpClient>();
    }
    HttpRequest request = HttpRequest::get(*m_options.imageUrl);
    request.maxBodyBytes = m_options.maxDownloadBytes;
    request.timeouts.total = kDownloadTimeout;
    // A redirect would lead to an address that refusalOf() was not asked about. It is reported as
    // a failure by the status test below, for example as "The server answered 302".
    request.followRedirects = false;
    QCoro::Task<HttpResponse> sending = m_client->send(std::move(request));
    const HttpResponse response = co_await sending;
    // Tested before the response is looked at, so a download that fails after the sheet has closed
    // raises no message.
    if (!self) {
        co_return std::nullopt;
    }
    if (response.error) {
        throw std::runtime_error(response.error->message.toStdString());
    }
    // Only 200 counts as success; other 2xx answers such as 204 or 206 are failures too.
    if (response.status != 200) {
        throw std::runtime_error(QStringLiteral("The server answered %1").arg(response.status).toStdString());
    }
    co_return response.body;
}

QCoro::Task<void> ImageViewerBottomSheet::copyToClipboard() {
    HapticUtils::lightFeedback();
    const AppLocalizations& texts = kitTexts(this);
    // Both texts are copied out before the first wait, because the sheet that leads to them may be
    // gone afterwards. The rest of the method must not use members after that wait.
    const QString copied = texts.imageCopiedToClipboard();
    const QString failed = texts.failedToCopyImage();
    // Set only in the catch block. Success and a quiet stop return from inside the try, so the
    // code after it runs for failures alone.
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<QByteArray>> getting = actionBytes(QStringLiteral("No image data to copy"));
        const std::optional<QByteArray> bytes = co_await getting;
        if (!bytes) {
            co_return;
        }
        // Re-encoded, so what lands on the clipboard as PNG is a PNG whatever the bytes' own format.
        const QImage image = QImage::fromData(*bytes);
        if (image.isNull()) {
            throw std::runtime_error("The bytes are not a picture");
        }
        auto* content = new QMimeData;
        // The picture is offered twice: as PNG bytes for programs that ask for that format and as
        // a Qt image for those that ask for image data. The clipboard takes ownership of the
        // object in setMimeData(), so it is not deleted here.
        content->setData(QStringLiteral("image/png"), pngBytesOf(image));
        content->setImageData(image);
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setMimeData(content);
        // The clipboard reports no failure of its own; what it gives back tells.
        const QMimeData* held = clipboard->mimeData();
        if (!held || !held->hasFormat(QStringLiteral("image/png"))) {
            throw std::runtime_error("The clipboard did not take the picture");
        }
        GlobalMessageService::show(MessageType::success, copied);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    logWarning(QStringLiteral("Copying a picture failed: ") + exceptionText(failure));
    GlobalMessageService::show(MessageType::error, failed);
}

QCoro::Task<void> ImageViewerBottomSheet::saveImage() {
    HapticUtils::lightFeedback();
    // Taken before the first wait, as m_options may be gone later. A clock given in the options
    // must therefore outlive the whole save, including the time the file dialog is open.
    const Clock& clock = m_options.clock ? *m_options.clock : Clock::system();
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<QByteArray>> getting = actionBytes(QStringLiteral("No image data to save"));
        const std::optional<QByteArray> bytes = co_await getting;
        if (!bytes) {
            co_return;
        }
        // Whole milliseconds: 1500999 microseconds become 1500, and a JPEG is then suggested with
        // a name ending in "_1500.jpg".
        const qint64 milliseconds = clock.now().microsecondsSinceEpoch() / 1000;
        const QString suggested =
            QStringLiteral("quillox_image_%1.%2").arg(milliseconds).arg(savedImageExtension(*bytes));
        QCoro::Task<QString> asking =
            FilePicker::saveFile(QStringLiteral("Save Image"), FilePicker::Kind::images, suggested);
        const QString path = co_await asking;
        // No path means no file was chosen, which ends the save without a message.
        if (path.isEmpty()) {
            co_return;
        }
        QSaveFile file(path);
        // QSaveFile writes to a temporary file and replaces the target only in commit(), so a
        // failure before that leaves an existing file as it was. The tests run in this order and
        // stop at the first failure; a write shorter than the data counts as one.
        if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit()) {
            throw std::runtime_error(file.errorString().toStdString());
        }
        GlobalMessageService::show(MessageType::success, QStringLiteral("Image saved successfully"));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The reason is shown to the user here, whereas copyToClipboard() puts it only in the log.
    GlobalMessageService::show(MessageType::error,
                               QStringLiteral("Failed to save image: ") + exceptionText(failure));
}

void ImageViewerBottomSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = ZunoBottomSheet::kRadius;
    QPainterPath panel;
    // The shape reaches one radius below the widget, so its lower rounded corners are cut off. The
    // panel is rounded at the top and meets the bottom edge square.
    panel.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, radius), radius, radius);
    painter.fillPath(panel, ZunoContextExtension::colorScheme(this).surface);
}
