/*
 * Enlarges the picture of a recipe slot for as long as the slot is pressed. A left press creates a
 * layer over the whole window, which loads or decodes the picture and paints it in a centred box.
 * Release, hiding or destruction of the slot deletes the layer. The layer belongs to the window
 * and not to the slot, so the slot tracks it with a guarded pointer.
 */
#include "features/community/ui/widgets/ingredient_overlay_wrapper.h"

#include "shared/services/network_image_loader.h"
#include "shared/services/overlay_host.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kEnlargedRadius = 40;
constexpr int kEnlargedPadding = 12;

// The enlarged picture: a box centred on the window that the screen shows through around it. It takes
// no input, so the press that made it keeps going to the slot.
class EnlargedPicture : public QWidget {
public:
    // A string value is loaded as a URL and the box stays empty until the image arrives, while a
    // byte array is decoded at once. Any other value, or bytes that do not decode, leaves the box
    // empty.
    EnlargedPicture(const Ingredient& ingredient, QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("ingredientOverlay"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(window->rect());
        window->installEventFilter(this);
        const QVariant& value = ingredient.value;
        if (value.typeId() == QMetaType::QString) {
            // The bound is in device pixels: a 1000 by 800 window at ratio 2 asks for at most 2000
            // by 1600.
            const QSize bound = window->size() * devicePixelRatioF();
            NetworkImageLoader::shared().loadScaled(QUrl(value.toString()), bound, this,
                                                    [this](const QImage& image) {
                                                        m_picture = image;
                                                        update();
                                                    });
        } else if (value.typeId() == QMetaType::QByteArray) {
            m_picture = QImage::fromData(value.toByteArray());
        }
        raise();
        // A child added to a window that is already visible stays hidden until it is shown
        // explicitly.
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        }
        // Returning false lets the window handle its own resize as well.
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QSizeF room(width() * IngredientOverlayWrapper::kMaxWidthShare,
                          height() * IngredientOverlayWrapper::kMaxHeightShare);
        QSizeF inner = room - QSizeF(2 * kEnlargedPadding, 2 * kEnlargedPadding);
        if (!m_picture.isNull()) {
            // In a 1000 by 800 window the room is 900 by 480 and the inside 876 by 456. A square
            // picture becomes 456 by 456, and its box 480 by 480 at (260, 160).
            inner = QSizeF(m_picture.size()).scaled(inner, Qt::KeepAspectRatio);
        }
        const QSizeF boxSize = inner + QSizeF(2 * kEnlargedPadding, 2 * kEnlargedPadding);
        const QRectF box(QPointF((width() - boxSize.width()) / 2, (height() - boxSize.height()) / 2),
                         boxSize);
        // Six faint layers, each 2 wider on every side than the last and all moved 4 down, add up
        // to a shadow that fades outwards.
        for (int ring = 1; ring <= 6; ++ring) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 10));
            painter.drawRoundedRect(box.adjusted(-ring * 2, -ring * 2 + 4, ring * 2, ring * 2 + 4),
                                    kEnlargedRadius + ring * 2, kEnlargedRadius + ring * 2);
        }
        painter.setPen(QPen(QColor(255, 255, 255, 60), 1));
        painter.setBrush(QColor(255, 255, 255, 30));
        painter.drawRoundedRect(box, kEnlargedRadius, kEnlargedRadius);
        if (m_picture.isNull()) {
            return;
        }
        const QRectF pictureBox =
            box.adjusted(kEnlargedPadding, kEnlargedPadding, -kEnlargedPadding, -kEnlargedPadding);
        QPainterPath clip;
        // Taking the padding off the radius, 40 - 12 = 28, keeps the picture's corners concentric
        // with the box's.
        clip.addRoundedRect(pictureBox, kEnlargedRadius - kEnlargedPadding,
                            kEnlargedRadius - kEnlargedPadding);
        painter.setClipPath(clip);
        painter.drawImage(pictureBox, m_picture);
    }

private:
    QImage m_picture;
};

bool slotShowsPicture(IngredientType type) {
    return type == IngredientType::image || type == IngredientType::sketch;
}

}  // namespace

IngredientOverlayWrapper::IngredientOverlayWrapper(Ingredient ingredient, QWidget* child, QWidget* parent)
    : QWidget(parent), m_ingredient(std::move(ingredient)), m_child(child) {
    setObjectName(QStringLiteral("ingredientSlot"));
    m_child->setParent(this);
    // The child ignores the mouse, so presses on it reach this slot.
    m_child->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_child->setGeometry(QRect(QPoint(0, 0), m_child->sizeHint()));
    setFixedSize(m_child->sizeHint());
}

// The window owns the layer, so without this call it would stay on screen after the slot is gone.
IngredientOverlayWrapper::~IngredientOverlayWrapper() {
    hideOverlay();
}

QSize IngredientOverlayWrapper::sizeHint() const {
    return m_child->sizeHint();
}

void IngredientOverlayWrapper::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        showOverlay();
    }
}

void IngredientOverlayWrapper::mouseReleaseEvent(QMouseEvent*) {
    hideOverlay();
}

void IngredientOverlayWrapper::hideEvent(QHideEvent* event) {
    hideOverlay();
    QWidget::hideEvent(event);
}

void IngredientOverlayWrapper::showOverlay() {
    // A second press while the layer is up adds no other one, and slots that are not pictures
    // never open it.
    if (m_overlay || !slotShowsPicture(m_ingredient.type)) {
        return;
    }
    m_overlay = new EnlargedPicture(m_ingredient, overlayHost(this));
}

void IngredientOverlayWrapper::hideOverlay() {
    // The guarded pointer turns null if the window has already deleted the layer, and again after
    // this delete, so repeated calls do nothing.
    if (m_overlay) {
        delete m_overlay.data();
    }
}
