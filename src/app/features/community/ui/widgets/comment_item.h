#pragma once

#include "data/models/community_comment.h"
#include "shared/widgets/zuno_widget.h"

#include <QLocale>
#include <QMetaObject>

#include <functional>
#include <memory>

class AuthCubit;
class ElidedLabel;
class QLabel;
class QPushButton;

/// One comment: the author's picture, name and date, the text, and Reply, Delete (only with `onDelete`)
/// and the like control (which does nothing without `onLike`).
class CommentItem : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kAvatarSize = 32;
    static constexpr double kAvatarRadius = 30;

    CommentItem(CommunityComment comment, std::function<void()> onDelete, std::function<void()> onReply,
                std::function<void()> onLike = {}, QWidget* parent = nullptr);
    ~CommentItem() override;

    /// `date` (ISO 8601) in local time as "d MMM" with `locale`'s month names; empty when it cannot be read.
    static QString shownDate(const QString& date, const QLocale& locale);

    const CommunityComment& comment() const { return m_comment; }
    ElidedLabel* nameLabel() const { return m_name; }
    QLabel* dateLabel() const { return m_date; }
    QPushButton* deleteButton() const { return m_delete; }
    QWidget* likeControl() const { return m_like; }

protected:
    void applyTheme() override;
    void showEvent(QShowEvent* event) override;

private:
    /// Shows the name for the present sign-in.
    void renderName();

    CommunityComment m_comment;
    std::function<void()> m_onLike;
    std::shared_ptr<AuthCubit> m_auth;
    QMetaObject::Connection m_authConnection;
    QWidget* m_avatar = nullptr;
    ElidedLabel* m_name = nullptr;
    QLabel* m_date = nullptr;
    QLabel* m_content = nullptr;
    QPushButton* m_reply = nullptr;
    QPushButton* m_delete = nullptr;
    QWidget* m_like = nullptr;
    QLabel* m_likes = nullptr;
};
