#pragma once

#include "features/home/widgets/models/detail_model.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

class QVariantAnimation;

/// The detail card of one model over a blurred, darkened picture of the window, placed above a row in
/// the window's lower half and below a row in its upper half. It fades and grows in (200 ms) on one
/// animation and plays it back (150 ms) to close; a tap beside the card or the card's close button
/// closes it. It deletes itself once closed.
class ModelPeekPreview : public QWidget {
    Q_OBJECT

public:
    static constexpr int kInMs = 200;
    static constexpr int kOutMs = 150;
    static constexpr int kSideMargin = 16;
    static constexpr int kMaxCardHeight = 400;
    static constexpr int kRowGap = 8;
    /// The blur's strength and the darkening at the end of the opening.
    static constexpr double kBlurSigma = 8;
    static constexpr double kDarkening = 0.5;

    /// Covers `window`; `row` is the row's place in the window.
    ModelPeekPreview(const OpenRouterModelModel& model, const QRect& row,
                     const DetailModel::LogoBuilder& logoBuilder, QWidget* window);

    /// Runs the opening animation.
    void open();
    /// Runs the animation back, then deletes the preview; only the first call counts.
    void close();

    bool isClosing() const { return m_closing; }
    DetailModel* card() const { return m_card; }
    QVariantAnimation* animation() const { return m_animation; }
    /// Where the card sits once fully open.
    QRect cardGeometry() const { return m_cardGeometry; }
    /// The animation's value: 0 closed, 1 open.
    double progress() const { return m_progress; }
    /// The card's scale and opacity at the current progress.
    double cardScale() const;
    double cardOpacity() const;

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showProgress(double progress);

    DetailModel* m_card;
    QRect m_cardGeometry;
    QImage m_backdrop;
    QImage m_blurredBackdrop;
    QPixmap m_cardPicture;
    QVariantAnimation* m_animation;
    double m_progress = 0;
    bool m_closing = false;
};
