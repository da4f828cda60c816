#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QString>

#include <functional>

class QLabel;
class QScrollArea;

/// The card the input bar shows while a system message is set: its length, edit and remove controls,
/// the text in a scrolling box and a "SYSTEM" tag, in a white card 300 × 120 on a row that scrolls
/// sideways.
class SystemMessagePreviewWidget : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kCardWidth = 300;
    static constexpr int kHeight = 120;

    SystemMessagePreviewWidget(QString message, std::function<void()> onRemove, std::function<void()> onEdit,
                               QWidget* parent = nullptr);

    /// A rebuild with the saved message.
    void setMessage(const QString& message);
    const QString& message() const { return m_message; }

protected:
    void applyTheme() override;

private:
    class Card;

    QString m_message;
    Card* m_card = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_text = nullptr;
    QLabel* m_tag = nullptr;
    QScrollArea* m_textScroll = nullptr;
};
