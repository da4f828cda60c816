#pragma once

#include "host/dictation/gradient_background_view.h"

#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class VoiceOverlayViewModel;

/// What the voice overlay draws, bottom to top: the selection rectangle of a drag, the glow whose height
/// follows the audio level, the bubble with the live text and the prompt pill. A press that ends within
/// 5 px of where it began stops dictation; a longer one hands its rectangle over for a screenshot.
/// Presses on the bubble or the pill do nothing. The glow and the sun move on one slow frame clock, each
/// repainting only the band or the square it covers, so a shown overlay costs little while nobody speaks.
class VoiceOverlayView : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kClickDistance = 5;
    static constexpr qreal kPillBottomGap = 50;
    static constexpr qreal kBubbleGap = 20;
    static constexpr qreal kBubbleSideMargin = 40;
    static constexpr int kGlowAnimationMs = 150;
    static constexpr int kSunTurnMs = 4000;
    /// The frame clock of the glow and the sun: enough for a soft glow and a slow turn.
    static constexpr int kFrameMs = 66;

    explicit VoiceOverlayView(VoiceOverlayViewModel& viewModel, QWidget* parent = nullptr);

    /// 250 px at level 0, 33 px more for each step of the level.
    static qreal glowHeight(double audioLevel);

    /// Paints a dark ground under everything, for a window that cannot be see-through.
    void setOpaqueGround(bool opaque);
    /// How high the view must be to show the bubble and the pill whole. The glow needs none of it: on an
    /// opaque ground it keeps within the view's height.
    int neededHeight() const;

    QRectF pillRect() const;
    /// The bubble's frame; empty while there is no text.
    QRectF bubbleRect() const;
    /// The key cap's frame inside the pill, and the frames of the pill's two texts.
    QRectF keyCapRect() const;
    QRectF leadingTextRect() const;
    QRectF trailingTextRect() const;
    /// The glow's current height, which follows the level over 150 ms.
    qreal currentGlowHeight() const { return m_glowHeight; }
    /// The height the glow is on its way to.
    qreal targetGlowHeight() const { return m_glowTo; }
    /// The height the glow is drawn at: its current height, on an opaque ground no more than the view's.
    qreal drawnGlowHeight() const;
    const GradientBackgroundView& glow() const { return m_glow; }
    std::optional<QRectF> selectionRect() const;

Q_SIGNALS:
    /// neededHeight() has grown or shrunk.
    void neededHeightChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct PillLayout {
        QRectF pill;
        QRectF sun;
        QRectF leading;
        QRectF keyCap;
        QRectF trailing;
    };

    // The pill's texts keep their sizes; measuring them shapes the texts anew, too slow for every frame.
    struct PillTextSizes {
        QSizeF leading;
        QSizeF keyCap;
        QSizeF trailing;
    };

    PillTextSizes measurePillTexts() const;
    PillLayout pillLayout() const;
    QRectF bubbleFrame(const QString& text) const;
    qreal bubbleTextWidth() const;
    void followLevel();
    void nextFrame();
    void stepGlow();
    qreal sunAngle() const;
    void followText();
    void paintSelection(QPainter& painter) const;
    void paintBubble(QPainter& painter);
    void paintPill(QPainter& painter, const QRect& dirty);
    /// The pill with its shadow, without the sun, and the frame it takes on the view.
    QImage pillPicture(const PillLayout& layout) const;
    static QRect pillPictureFrame(const PillLayout& layout);

    VoiceOverlayViewModel& m_viewModel;
    GradientBackgroundView m_glow;
    QFont m_bubbleFont;
    QFont m_promptFont;
    QFont m_keyCapFont;
    PillTextSizes m_pillTextSizes;

    // Where the current press began, while it counts as a gesture (not one on the bubble or the pill),
    // and where the pointer is now.
    std::optional<QPointF> m_selectionStart;
    std::optional<QPointF> m_selectionEnd;
    bool m_opaqueGround = false;

    // The glow eases from one height to the next over 150 ms.
    qreal m_glowHeight;
    qreal m_glowFrom;
    qreal m_glowTo;
    QElapsedTimer m_glowClock;
    // The sun turns while the view is shown, from the angle it had when it was last hidden.
    qreal m_sunAngleAtShow = 0;
    QElapsedTimer m_sunClock;
    QTimer m_frames;
    // The pill without its sun, drawn once: the glow's frames repaint the pill over and over.
    QImage m_pillPicture;
    QRectF m_pillPictureOf;
    // The bubble fades in and out; while it fades out it still shows the text it had.
    QVariantAnimation m_bubbleFade;
    qreal m_bubbleOpacity = 0;
    QString m_bubbleText;
};
