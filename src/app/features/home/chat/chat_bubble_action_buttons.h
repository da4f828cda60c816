#pragma once

#include "shared/widgets/zuno_glyph.h"

#include <QWidget>

#include <functional>

/// One square action under a chat bubble: its picture, its label as tooltip, a tint while hovered.
class ChatBubbleActionButton final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSize = 32;

    ChatBubbleActionButton(ZunoGlyph glyph, const QString& label, std::function<void()> onTap,
                           QWidget* parent = nullptr);

    bool isHovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void press();

    ZunoGlyph m_glyph;
    std::function<void()> m_onTap;
    bool m_hovered = false;
};

/// The row of actions under a chat bubble: copy as Markdown, copy as text, save the message, save it as
/// a building block, in that order.
class ChatBubbleActionButtons final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> copyAsMarkdown;
        std::function<void()> copyAsText;
        std::function<void()> saveMessage;
        std::function<void()> saveAsBuildingBlock;
    };

    ChatBubbleActionButtons(const Actions& actions, bool isMine, QWidget* parent = nullptr);
};
