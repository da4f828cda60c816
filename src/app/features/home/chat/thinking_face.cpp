/*
 * Shows a thinking face: a picture from a configured address once it has loaded, an emoji until
 * then or if it can't be had. The picture and its load state are shared by the whole process. The
 * first face built starts the load, those built meanwhile join a waiting list, and the finished
 * load repaints them. Painting just looks at the shared state, so later faces show the picture at
 * once.
 */
#include "features/home/chat/thinking_face.h"

#include "core/config/app_config.h"
#include "core/config/config_keys.h"
#include "core/errors/detached_task.h"
#include "core/helpers/log_helper.h"
#include "shared/services/network_image_loader.h"

#include <QImage>
#include <QList>
#include <QPainter>
#include <QPointer>

namespace {

// Moves from notAsked to loading and on to loaded or unavailable, or straight to unavailable for
// an address that can't be loaded. The last two are final, so a failed load is not tried again
// while the process runs.
enum class FacePictureState { notAsked, loading, loaded, unavailable };

// One picture for every face of the process: the list recycles bubbles, the picture stays.
struct FacePicture {
    FacePictureState state = FacePictureState::notAsked;
    QImage image;
    // QPointer turns null when its face is destroyed, so a face may go away while the load is
    // running.
    QList<QPointer<ThinkingFace>> waiting;
};

FacePicture& facePicture() {
    static FacePicture picture;
    return picture;
}

// The address is taken by value because the coroutine outlives the constructor that starts it; a
// reference would dangle after the co_await.
QCoro::Task<> loadFacePicture(QUrl address) {
    const NetworkImage loaded = co_await NetworkImageLoader::shared().load(address);
    FacePicture& picture = facePicture();
    if (loaded.isOk()) {
        picture.image = loaded.image;
        picture.state = FacePictureState::loaded;
    } else {
        logWarning(QStringLiteral("The thinking face picture could not be loaded: ") + loaded.error);
        picture.state = FacePictureState::unavailable;
    }
    for (const QPointer<ThinkingFace>& face : std::as_const(picture.waiting)) {
        if (face) {
            face->update();
        }
    }
    // The state is final by now, so no further face joins the list and the entries have served
    // their purpose.
    picture.waiting.clear();
}

}  // namespace

ThinkingFace::ThinkingFace(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("thinkingFace"));
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TranslucentBackground);
    FacePicture& picture = facePicture();
    if (picture.state == FacePictureState::notAsked) {
        const QUrl address(AppConfig::current().value(ConfigKeys::kThinkingFaceUrl));
        if (NetworkImageLoader::isLoadableAddress(address)) {
            // State and waiting list are set before the load starts. The coroutine could finish
            // without suspending, and setting them afterwards would overwrite its result and miss
            // the repaint.
            picture.state = FacePictureState::loading;
            picture.waiting.append(this);
            detach(loadFacePicture(address));
        } else {
            picture.state = FacePictureState::unavailable;
        }
    } else if (picture.state == FacePictureState::loading) {
        picture.waiting.append(this);
    }
}

ThinkingFace::~ThinkingFace() = default;

bool ThinkingFace::showsPicture() const {
    return facePicture().state == FacePictureState::loaded;
}

void ThinkingFace::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (showsPicture()) {
        const QImage& image = facePicture().image;
        // Fits the picture inside the widget without distortion and centres it. One twice as wide
        // as it is high fills the width and half the height, leaving a quarter free above and
        // below.
        const QSize fitted = image.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect box(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.drawImage(box, image);
        return;
    }
    QFont emoji(QStringLiteral("Noto Color Emoji"));
    // Three quarters of the widget's side leaves a margin around the glyph.
    emoji.setPixelSize(kSize * 3 / 4);
    painter.setFont(emoji);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("\U0001F914"));
}
