#pragma once

#include "data/models/community_post.h"
#include "shared/widgets/zuno_widget.h"

#include <functional>
#include <optional>

class PostPicture;
class QLabel;

/// The card of one community post on a glass panel: its picture (with a button to peek at the recipe's
/// source picture while held, and the image viewer on a tap), its prompt (a recipe post's as the recipe
/// sentence with its slots inline) and its topics and hashtags. It reads the post only.
class PostCard : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr double kRadius = 40;
    static constexpr double kPictureRadius = 32;
    static constexpr int kPictureHeight = 450;
    /// The panel's edge around the picture, so the picture's corners follow the panel's.
    static constexpr int kInset = 8;
    static constexpr int kTextBottomMargin = 20;
    static constexpr int kPeekButtonSize = 36;
    static constexpr int kPeekButtonMargin = 12;

    struct Options {
        std::function<void()> onTap;
        /// The whole card's height; its natural height when none.
        std::optional<int> height;
        bool showPrompt = true;
        bool showTags = true;
        /// A tap on the picture opens the image viewer; otherwise it is a tap on the card.
        bool pictureOpensViewer = true;
        /// The card's width the picture is decoded for.
        int pictureWidth = 700;
    };

    PostCard(CommunityPost post, Options options, QWidget* parent = nullptr);

    /// The first picture slot's address (image or sketch holding text) that is not empty; none otherwise.
    static std::optional<QString> peekImageUrl(const CommunityPost& post);

    const CommunityPost& post() const { return m_post; }
    bool showIngredientImage() const { return m_showIngredientImage; }
    /// The address the picture block shows now: the peeked picture while the peek button is held, if
    /// the recipe has one, else the post's picture.
    QString displayImageUrl() const;

    PostPicture* picture() const { return m_picture; }
    QWidget* peekButton() const { return m_peek; }
    QWidget* promptBlock() const { return m_prompt; }
    QWidget* tagsBlock() const { return m_tags; }

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setShowIngredientImage(bool shown);
    void openViewer();

    CommunityPost m_post;
    Options m_options;
    bool m_showIngredientImage = false;
    bool m_pressed = false;
    PostPicture* m_picture = nullptr;
    QWidget* m_peek = nullptr;
    QWidget* m_prompt = nullptr;
    QLabel* m_promptText = nullptr;
    QWidget* m_tags = nullptr;
};
