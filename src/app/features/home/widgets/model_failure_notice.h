#pragma once

#include "shared/widgets/zuno_widget.h"

#include <functional>

class QLabel;
class QPushButton;
class ZunoButton;

/// The card shown over the side panel when the speech model failed to load: the host's one line on
/// what failed, "Try again" and "Dismiss", in the loading indicator's dark translucent box. It keeps to
/// the size of its content, so a parent can centre it.
class ModelFailureNotice : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kTextWidth = 300;

    ModelFailureNotice(const QString& message, std::function<void()> onRetry, std::function<void()> onDismiss,
                       QWidget* parent = nullptr);

    QLabel* textLabel() const { return m_text; }
    ZunoButton* retryButton() const { return m_retry; }
    QPushButton* dismissButton() const { return m_dismiss; }

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_text = nullptr;
    ZunoButton* m_retry = nullptr;
    QPushButton* m_dismiss = nullptr;
};
