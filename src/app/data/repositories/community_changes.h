#pragma once

#include <QObject>
#include <QString>

/// What the signed-in user stored that every open list of posts leaves out at once: an author blocked
/// or a post hidden on one screen is gone from the others too.
class CommunityChanges : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void authorBlocked(const QString& userId);
    void postHidden(const QString& postId);
};
