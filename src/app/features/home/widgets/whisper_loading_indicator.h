#pragma once

#include "shared/widgets/zuno_widget.h"

class QFont;
class QLabel;
class QPainter;
class QPushButton;
class QRectF;
class ZunoLoading;

/// The card shown while the host loads its speech model: a white spinner over "Loading Whisper Model..."
/// in a dark translucent rounded box, with the download's progress and a Cancel button while it downloads. It
/// keeps to the size of its content, so a parent can centre it.
class WhisperLoadingIndicator : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr char kText[] = "Loading Whisper Model...";
    static constexpr double kCornerRadius = 16;
    static constexpr int kSpinnerBox = 32;
    static constexpr double kSpinnerRadius = 12;
    static constexpr int kGap = 16;
    static constexpr int kButtonHeight = 36;

    explicit WhisperLoadingIndicator(QWidget* parent = nullptr);

    /// The card's dark rounded box with its thin light border, filling `box`: its dark layers lie over the
    /// panel's ground colour of `context`, so nothing of the page behind shows through.
    static void paintCard(QPainter& painter, const QRectF& box, const QWidget* context);
    /// The card's white text face.
    static QFont textFont(const QWidget* themed);
    /// Gives `button` the cards' outlined white look.
    static void styleOutlinedButton(QPushButton* button);

    /// Shows "<received> of <total> MB" under the text, and the Cancel button.
    void setProgress(qint64 received, qint64 total);
    /// Hides the progress and the Cancel button again, once the download is over.
    void clearProgress();

    QLabel* textLabel() const { return m_text; }
    /// Hidden until a progress is set.
    QLabel* progressLabel() const { return m_progress; }
    /// Hidden until a progress is set, as only a download can be cancelled.
    QPushButton* cancelButton() const { return m_cancel; }
    ZunoLoading* spinner() const { return m_spinner; }

Q_SIGNALS:
    void cancelRequested();

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_text = nullptr;
    QLabel* m_progress = nullptr;
    QWidget* m_cancelRow = nullptr;
    QPushButton* m_cancel = nullptr;
    ZunoLoading* m_spinner = nullptr;
};
