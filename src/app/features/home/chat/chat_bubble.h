#pragma once

#include "data/models/unified_chat_message_model.h"
#include "shared/widgets/zuno_widget.h"
#include "start/theme/zuno_theme_data.h"

#include <QCoroTask>
#include <QHash>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;
class ChatBubbleCard;
class ChatPicture;

/// One chat message as a card: sender line, model chip, the body that fits the message (Markdown text,
/// pictures, a tool call, the two answers of a comparison), error mark and time, and under the card the
/// copy and save actions. The user's messages sit on the right, all others on the left; a loading
/// answer has the thinking face in front of its card, so a list places nothing beside the bubble.
///
/// A list that recycles rows makes a bubble once and re-binds it with setMessage. The bubble fills the
/// width it is given; its height follows from that width and the message (heightForWidth), so a list may
/// cache it by message id, content and width. A picture that arrives later changes the height: the
/// bubble then emits heightChanged and its cached height must be dropped. A bubble bound outside the
/// window makes its views once it is placed in it.
class ChatBubble : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kOuterGap = 6;
    static constexpr QSize kGeneratedImageBox{300, 400};

    explicit ChatBubble(QWidget* parent = nullptr);
    ~ChatBubble() override;

    /// Shows `message`, replacing the one shown before. Binding the same message again keeps the views.
    void setMessage(const UnifiedChatMessageModel& message);
    const UnifiedChatMessageModel& message() const { return m_message; }

    /// The height at `width`, also when nothing in the bubble wraps.
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    /// The height for some width changed without a new message: a picture was decoded or loaded, or the
    /// theme changed.
    void heightChanged();

protected:
    void applyTheme() override;

private:
    void rebuild();
    void clear();
    void addCardLines(QVBoxLayout* lines);
    void addBody(QVBoxLayout* lines);
    void addMarkdown(QVBoxLayout* lines, const QString& markdown);
    void addImageColumn(QVBoxLayout* lines);
    void addGeneratedImages(QVBoxLayout* lines);
    /// The picture a recipe run made, loaded from `url`.
    void addRecipePicture(QVBoxLayout* lines, const QString& url);
    void addAttachmentTiles(QVBoxLayout* lines);
    void addActions();
    void showPicture(ChatPicture* picture, const QImage& image, bool isGenerated);
    void pictureChanged();
    void openGeneratedImage(int index);
    QCoro::Task<> loadImagePart(ChatPicture* picture, QString url, QString key);
    QCoro::Task<> decodeGeneratedImage(ChatPicture* picture, QString key, QString url);
    QCoro::Task<> copyMessage(bool asMarkdown);
    QCoro::Task<> saveMessage();
    QCoro::Task<> saveAsBuildingBlock();
    Qt::Alignment sideAlignment() const;

    UnifiedChatMessageModel m_message;
    bool m_bound = false;
    QHBoxLayout* m_row = nullptr;
    QVBoxLayout* m_column = nullptr;
    ChatBubbleCard* m_card = nullptr;
    mutable QHash<int, int> m_heightCache;
    std::optional<ZunoThemeData> m_appliedTheme;
    bool m_waitsForScope = false;
};
