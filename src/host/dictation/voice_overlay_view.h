#pragma once

#include "host/dictation/gradient_background_view.h"

#include <QFont>
#include <QPointF>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class VoiceOverlayViewModel;

/// What the voice overlay draws, bottom to top: the selection rectangle of a drag, the glow whose height
/// follows the audio level, the bubble with the live text and the prompt pill. A press that ends within
/// 5 px of where it began stops dictation; a longer one hands its rectangle over for a screenshot.
/// Presses on the bubble or the pill do nothing.
class VoiceOverlayView : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kClickDistance = 5;
    static constexpr qreal kPillBottomGap = 50;
    static constexpr qreal kBubbleGap = 20;
    static constexpr qreal kBubbleSideMargin = 40;
    static constexpr int kGlowAnimationMs = 150;
    static constexpr int kSunTurnMs = 4000;

    explicit VoiceOverlayView(VoiceOverlayViewModel& viewModel, QWidget* parent = nullptr);

    /// 250 px at level 0, 33 px more for each step of the level.
    static qreal glowHeight(double audioLevel);

    /// Paints a dark ground under everything, for a window that cannot be see-through.
    void setOpaqueGround(bool opaque);
    /// How high the view must be to show the glow at its level and the bubble and pill whole.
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

    PillLayout pillLayout() const;
    QRectF bubbleFrame(const QString& text) const;
    qreal bubbleTextWidth() const;
    void followLevel();
    void followText();
    void paintSelection(QPainter& painter) const;
    void paintBubble(QPainter& painter);
    void paintPill(QPainter& painter) const;

    VoiceOverlayViewModel& m_viewModel;
    GradientBackgroundView m_glow;
    QFont m_bubbleFont;
    QFont m_promptFont;
    QFont m_keyCapFont;

    // Where the current press began, while it counts as a gesture (not one on the bubble or the pill),
    // and where the pointer is now.
    std::optional<QPointF> m_selectionStart;
    std::optional<QPointF> m_selectionEnd;
    bool m_isRotating = false;
    bool m_opaqueGround = false;

    qreal m_glowHeight;
    QVariantAnimation m_glowAnimation;
    QVariantAnimation m_sunTurn;
    // The bubble fades in and out; while it fades out it still shows the text it had.
    QVariantAnimation m_bubbleFade;
    qreal m_bubbleOpacity = 0;
    QString m_bubbleText;
};
