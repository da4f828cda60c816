#pragma once

#include "shared/widgets/zuno_widget.h"

class QFont;
class QLabel;
class QPainter;
class QRectF;
class ZunoLoading;

/// The card shown while the host loads its speech model: a white spinner over "Loading Whisper Model..."
/// in a dark translucent rounded box. It keeps to the size of its content, so a parent can centre it.
class WhisperLoadingIndicator : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr char kText[] = "Loading Whisper Model...";
    static constexpr double kCornerRadius = 16;
    static constexpr int kSpinnerBox = 32;
    static constexpr double kSpinnerRadius = 12;
    static constexpr int kGap = 16;

    explicit WhisperLoadingIndicator(QWidget* parent = nullptr);

    /// The card's dark rounded box with its thin light border, filling `box`: its dark layers lie over the
    /// panel's ground colour of `context`, so nothing of the page behind shows through.
    static void paintCard(QPainter& painter, const QRectF& box, const QWidget* context);
    /// The card's white text face.
    static QFont textFont(const QWidget* themed);

    /// Shows "<received> of <total> MB" under the text.
    void setProgress(qint64 received, qint64 total);

    QLabel* textLabel() const { return m_text; }
    /// Hidden until a progress is set.
    QLabel* progressLabel() const { return m_progress; }
    ZunoLoading* spinner() const { return m_spinner; }

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_text = nullptr;
    QLabel* m_progress = nullptr;
    ZunoLoading* m_spinner = nullptr;
};
