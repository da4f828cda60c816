#pragma once

#include "data/models/community_post.h"
#include "shared/widgets/zuno_widget.h"

#include <QMetaObject>

#include <functional>
#include <memory>
#include <optional>

class AuthCubit;
class ElidedLabel;
class QHBoxLayout;

/// Who wrote a post: the author's picture, name and the post's model, first topic and first two
/// hashtags, with a more-options icon. The signed-in user sees their own name and picture on their own
/// posts; a missing or e-mail-like name is shown to others as a nickname derived from the author id. A
/// tap outside the icon opens the author's profile feed once the app has one.
class PostUserHeader : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kAvatarSize = 48;
    static constexpr double kAvatarRadius = 30;

    struct Author {
        QString userId{};
        std::optional<QString> displayName{};
        std::optional<QString> avatarUrl{};
    };

    PostUserHeader(CommunityPost post, Author author, std::function<void()> onMoreOptions,
                   QWidget* parent = nullptr);
    ~PostUserHeader() override;

    /// The name a header shows for `name`: the nickname of `userId` when `name` is missing or empty, or
    /// when it holds "@" on a post that is not the viewer's own.
    static QString shownName(const std::optional<QString>& name, const QString& userId, bool isOwn);

    bool isOwnPost() const;
    ElidedLabel* nameLabel() const { return m_name; }
    QWidget* avatar() const { return m_avatar; }
    QWidget* moreOptionsButton() const { return m_more; }

protected:
    void applyTheme() override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    /// Shows the name and picture for the present sign-in.
    void render();
    void followAuth();
    /// Opens the author's feed, where the router has one.
    void openProfile();

    CommunityPost m_post;
    Author m_author;
    std::function<void()> m_onMoreOptions;
    std::shared_ptr<AuthCubit> m_auth;
    QMetaObject::Connection m_authConnection;
    QHBoxLayout* m_row = nullptr;
    QWidget* m_avatar = nullptr;
    QString m_avatarKey;
    ElidedLabel* m_name = nullptr;
    QWidget* m_more = nullptr;
    QWidget* m_chips = nullptr;
    bool m_pressed = false;
};
