#pragma once

#include <QWidget>

#include <functional>

/// The like control of a post: a heart and the like count, red and the count bold while liked.
class ReactionButton : public QWidget {
    Q_OBJECT

public:
    ReactionButton(qint64 count, bool isLiked, std::function<void()> onTap, QWidget* parent = nullptr);

    void setState(qint64 count, bool isLiked);
    qint64 count() const { return m_count; }
    bool isLiked() const { return m_isLiked; }
    /// The count as shown.
    QString countText() const { return QString::number(m_count); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QFont countFont() const;

    qint64 m_count;
    bool m_isLiked;
    std::function<void()> m_onTap;
};
