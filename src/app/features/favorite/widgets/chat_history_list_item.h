#pragma once

#include "data/models/chat_history.h"
#include "shared/widgets/zuno_widget.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class AppLocalizations;
class Clock;
class ZunoSVGIcon;
class QLabel;

/// The colours and weights that set a private chat's card apart from the others.
struct PrivacyColors {
    QColor accent;
    QColor nameColor;
    int nameWeight = 500;
    QColor badgeForeground;
    QColor badgeBackground;
    QColor badgeBorder;
    QColor cardBorder;
    double cardBorderWidth = 0.5;
    int elevation = 1;
    bool gradient = false;

    static PrivacyColors of(bool isPrivate, const QWidget* context);
};

/// One chat of the history list: privacy, name and attachments, the last message, up to three image
/// thumbnails, and the privacy badge, message count and last activity. A press without a drag taps it;
/// a leftward drag past `kDismissFraction` of its width, or the Delete key while it has the focus, asks
/// for its deletion through `dismissRequested`, and the card stays open until `slideBack`.
class ChatHistoryListItem : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kPreviewLength = 100;
    static constexpr double kDismissFraction = 0.4;

    ChatHistoryListItem(ChatHistory chat, std::function<void()> onTap, const Clock& clock,
                        QWidget* parent = nullptr);

    const ChatHistory& chat() const { return m_chat; }
    /// How far the card is dragged open to the left, in pixels.
    int dragOffset() const { return m_offset; }
    void slideBack();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    /// The last message's trimmed content cut to 100 characters and "...", or the stand-in text for an
    /// empty one or a chat without messages.
    static QString previewText(const ChatHistory& chat, const AppLocalizations& texts);
    /// "Today", "Yesterday", "<d> days ago" or "MMM dd, yyyy" after the whole days from `updatedAt` to
    /// `now`; none when the time cannot be shown.
    static std::optional<QString> lastActivityLabel(Timestamp updatedAt, Timestamp now,
                                                    const AppLocalizations& texts);

Q_SIGNALS:
    void dismissRequested();

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Face;

    void setOffset(int offset);
    void elideTexts();
    QWidget* buildThumbnails();

    ChatHistory m_chat;
    std::function<void()> m_onTap;
    const Clock& m_clock;
    Face* m_face = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_preview = nullptr;
    QString m_fullName;
    QString m_fullPreview;
    ZunoSVGIcon* m_privacyIcon = nullptr;
    QLabel* m_privacyText = nullptr;
    QWidget* m_badge = nullptr;
    ZunoSVGIcon* m_badgeIcon = nullptr;
    QLabel* m_badgeText = nullptr;
    QLabel* m_messageCount = nullptr;
    QLabel* m_lastActivity = nullptr;
    QWidget* m_attachmentIndicator = nullptr;
    ZunoSVGIcon* m_clipIcon = nullptr;
    QLabel* m_attachmentCount = nullptr;
    ZunoSVGIcon* m_imageIcon = nullptr;
    ZunoSVGIcon* m_trash = nullptr;
    std::optional<QPoint> m_pressAt;
    bool m_dragging = false;
    int m_offset = 0;
};
