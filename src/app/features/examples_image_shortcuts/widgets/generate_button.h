#pragma once

#include "shared/widgets/zuno_widget.h"

#include <functional>

/// The sheets' full-width "Generate" button, 56 high with corners of 16: raised in the primary colours
/// while enabled, greyed and flat (and doing nothing) otherwise.
class GenerateButton : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 56;
    static constexpr double kRadius = 16;

    explicit GenerateButton(std::function<void()> onPressed, QWidget* parent = nullptr);

    void setButtonEnabled(bool enabled);
    bool isButtonEnabled() const { return m_enabled; }
    QString text() const { return m_text; }
    /// Whether the caption fits the face without being cut.
    bool captionFits() const;

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF faceRect() const;

    std::function<void()> m_onPressed;
    QString m_text;
    bool m_enabled = false;
};
