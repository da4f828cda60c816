#pragma once

#include "data/models/community_post.h"
#include "data/models/recipe.h"
#include "shared/widgets/zuno_widget.h"

#include <functional>
#include <optional>

class PostCard;
class PostUserHeader;
class QLabel;
class QVBoxLayout;
class ReactionButton;

/// One entry of a list of community posts: the author header, the post card and the actions row (like,
/// comments, share and "Try recipe"). The caller decides what a like, a tap on the card and the
/// more-options icon do; "Try recipe" hands the post to the chat engine and opens the recipe flow or the
/// chat tab. A list may show another post in the same entry with setPost.
class PostItem : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kHeaderGap = 2;
    static constexpr int kActionsGap = 12;
    static constexpr int kBottomGap = 60;
    /// The reaction the like control sends: the red heart.
    static inline const QString kHeartReaction = QStringLiteral("\u2764\uFE0F");

    struct Options {
        std::function<void(const QString& reaction)> onReaction;
        std::function<void()> onTap;
        std::function<void()> onMoreOptions;
        bool showTags = false;
    };

    PostItem(CommunityPost post, Options options, QWidget* parent = nullptr);

    /// Shows `post` with `options` in this entry. The actions row keeps its controls; the header and the
    /// card are made anew only when what they show changes.
    void setPost(CommunityPost post, Options options);
    const CommunityPost& post() const { return m_post; }

    /// The address the share control shares: the community site, "/post/" and the id.
    static QString postLink(const QString& siteUrl, const QString& postId);
    /// The recipe a post is tried as: its prompt's text pieces and slots, picture slots emptied; none
    /// when the post has no ingredients or no prompt.
    static std::optional<Recipe> createRecipeFromPost(const CommunityPost& post);
    /// Remixes the post in the chat engine and opens the recipe flow with its recipe, or the chat tab.
    void tryRecipe();

    PostUserHeader* header() const { return m_header; }
    PostCard* card() const { return m_card; }
    ReactionButton* reactionButton() const { return m_reaction; }
    QWidget* commentsButton() const { return m_comments; }
    QWidget* shareButton() const { return m_share; }
    QWidget* tryRecipeButton() const { return m_tryRecipe; }
    /// Whether "Try recipe" shows whole on its button.
    bool tryRecipeCaptionFits() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void applyTheme() override;

private:
    /// Shows the post's header and card, in place of those of the post shown before.
    void buildContent();
    void buildActions();
    /// Shows the post's likes and comments and what its share and comments controls can do.
    void updateActions();

    CommunityPost m_post;
    Options m_options;
    QVBoxLayout* m_column = nullptr;
    PostUserHeader* m_header = nullptr;
    PostCard* m_card = nullptr;
    ReactionButton* m_reaction = nullptr;
    QWidget* m_comments = nullptr;
    QWidget* m_share = nullptr;
    QWidget* m_tryRecipe = nullptr;
};
