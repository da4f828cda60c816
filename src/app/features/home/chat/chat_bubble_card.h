#pragma once

#include <QWidget>

class QVBoxLayout;

/// The rounded card of a chat bubble with its border and soft shadow; its lines go into lines().
class ChatBubbleCard final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kRadius = 16;
    /// Room around the card for its shadow.
    static constexpr int kShadow = 3;

    ChatBubbleCard(bool isMine, QWidget* parent = nullptr);

    QVBoxLayout* lines() const { return m_lines; }
    /// The card's fill, which tells the user's messages from the others.
    QColor fill() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isMine;
    QVBoxLayout* m_lines = nullptr;
};
