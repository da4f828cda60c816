/*
 * Shows a model's card over a still picture of the window, driven by one animation whose value
 * runs from 0 to 1 and back. Each step stores the progress and repaints; blur, darkening, scale
 * and opacity are all derived from it. While the animation runs, the card is a grabbed picture;
 * the live widget appears once the opening ends. The owner constructs the preview, then calls
 * open(); close() leads to the closed() signal and deferred deletion.
 */
#include "features/home/widgets/models/model_peek_preview.h"

#include <QEasingCurve>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {

// Renders the picture through a temporary scene, as the blur is a graphics effect and needs an
// item to act on. The scene owns the item and the item its effect, so both go when the function
// returns.
QImage peekBlurred(const QImage& picture, double sigma) {
    QGraphicsScene scene;
    auto* item = new QGraphicsPixmapItem(QPixmap::fromImage(picture));
    auto* blur = new QGraphicsBlurEffect;
    // The effect's radius reaches about three deviations of the Gaussian it stands for.
    blur->setBlurRadius(3 * sigma);
    blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(blur);
    scene.addItem(item);
    QImage blurred(picture.size(), QImage::Format_ARGB32_Premultiplied);
    blurred.setDevicePixelRatio(picture.devicePixelRatio());
    // A new QImage has undefined pixels, so it is cleared before the scene is drawn onto it.
    blurred.fill(Qt::transparent);
    QPainter painter(&blurred);
    // The area is in logical units: a picture of 1600 by 1200 pixels at ratio 2 gives 800 by 600.
    // Using it as both target and source keeps the scale at one to one.
    const QRectF area(QPointF(0, 0), QSizeF(picture.size()) / picture.devicePixelRatio());
    scene.render(&painter, area, area);
    return blurred;
}

}  // namespace

ModelPeekPreview::ModelPeekPreview(const OpenRouterModelModel& model, const QRect& row,
                                   const DetailModel::LogoBuilder& logoBuilder, QWidget* window)
    : QWidget(window), m_animation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("modelPeekPreview"));
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(window->rect());
    // The window is grabbed while this child is still hidden, so the preview does not appear in
    // its own backdrop.
    m_backdrop = window->grab().toImage();
    m_blurredBackdrop = peekBlurred(m_backdrop, kBlurSigma);

    m_card = new DetailModel(
        model, [this] { close(); }, logoBuilder, this);
    const int width = window->width() - 2 * kSideMargin;
    const int height = qMin(kMaxCardHeight, m_card->heightForWidth(width));
    // The card keeps clear of the row: above it with its bottom 8 over the row's top, or 8 below it.
    int top = row.top() > window->height() / 2 ? row.top() - kRowGap - height : row.bottom() + 1 + kRowGap;
    // In a window 800 high, a card of 300 goes to 500 - 8 - 300 = 192 for a row at 500, and a row
    // covering 100 to 159 puts it at 168. The result is then held between 16 and 484. The inner
    // qMax keeps the upper bound from dropping below the lower one when the window is too short
    // for the card.
    top = qBound(kSideMargin, top, qMax(kSideMargin, window->height() - kSideMargin - height));
    m_cardGeometry = QRect(kSideMargin, top, width, height);
    m_card->setGeometry(m_cardGeometry);
    // Hidden explicitly, so that showing the preview does not show the card before the opening has
    // finished.
    m_card->hide();

    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kInMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { showProgress(value.toDouble()); });
    // Both directions end here, and `m_closing` tells them apart. Deletion is deferred because the
    // animation, a child of the preview, is still sending this signal.
    connect(m_animation, &QAbstractAnimation::finished, this, [this] {
        if (m_closing) {
            Q_EMIT closed();
            deleteLater();
            return;
        }
        m_card->show();
        update();
    });
}

void ModelPeekPreview::open() {
    show();
    raise();
    // Focus is what brings the Escape key to this widget.
    setFocus();
    // The card is drawn as a picture while it moves, and is the live widget once it stands still.
    m_card->ensurePolished();
    m_cardPicture = m_card->grab();
    m_animation->setDirection(QAbstractAnimation::Forward);
    m_animation->start();
}

void ModelPeekPreview::close() {
    if (m_closing) {
        return;
    }
    m_closing = true;
    if (m_card->isVisible()) {
        // The live card may look different from the picture taken in open(), so it is grabbed
        // again before it hides. Once hidden, paintEvent() draws the picture in its place.
        m_cardPicture = m_card->grab();
        m_card->hide();
    }
    const int elapsed =
        m_animation->state() == QAbstractAnimation::Running ? m_animation->currentTime() : kInMs;
    m_animation->stop();
    m_animation->setDuration(kOutMs);
    m_animation->setDirection(QAbstractAnimation::Backward);
    // A preview closed while still opening plays back from where it got to.
    m_animation->setCurrentTime(kOutMs * elapsed / kInMs);
    m_animation->start();
}

// OutBack overshoots its end before settling: at progress 0.5 it gives about 1.088, so the card is
// briefly a little larger than full size, at about 1.009.
double ModelPeekPreview::cardScale() const {
    return 0.9 + 0.1 * QEasingCurve(QEasingCurve::OutBack).valueForProgress(m_progress);
}

double ModelPeekPreview::cardOpacity() const {
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(m_progress);
}

void ModelPeekPreview::showProgress(double progress) {
    m_progress = progress;
    update();
}

// The layers go from back to front: sharp backdrop, blurred one faded in over it, black veil, then
// the card, which thus stays undarkened. At progress 0.5 the veil has an opacity of 0.25.
void ModelPeekPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_backdrop);
    painter.setOpacity(qMin(1.0, m_progress));
    painter.drawImage(QPointF(0, 0), m_blurredBackdrop);
    painter.setOpacity(1.0);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, float(kDarkening * m_progress)));
    if (m_card->isVisible()) {
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(qBound(0.0, cardOpacity(), 1.0));
    const QPointF centre = QRectF(m_cardGeometry).center();
    // Moving the origin to the card's centre and back makes it grow from its middle rather than
    // from the window's corner.
    painter.translate(centre);
    painter.scale(cardScale(), cardScale());
    painter.translate(-centre);
    painter.drawPixmap(m_cardGeometry.topLeft(), m_cardPicture);
}

void ModelPeekPreview::mousePressEvent(QMouseEvent* event) {
    if (!m_cardGeometry.contains(event->position().toPoint())) {
        close();
    }
    // Presses are accepted inside and outside the card, so they do not travel on to the window
    // underneath.
    event->accept();
}

void ModelPeekPreview::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
    }
    event->accept();
}
