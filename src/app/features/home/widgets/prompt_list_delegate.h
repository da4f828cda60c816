#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>

class QAbstractItemView;

/// Paints one prompt of the library's list as a card: its title on up to two lines over its text on up
/// to ten, both cut with an ellipsis. Heights are kept per prompt and width, so a new search lays out
/// only what it has not measured yet.
class PromptListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kSideMargin = 16;
    static constexpr int kGap = 12;
    static constexpr int kPadding = 16;
    static constexpr double kRadius = 12;
    static constexpr int kActLines = 2;
    static constexpr int kTextLines = 10;

    struct Look {
        QFont actFont;
        QFont textFont;
        QColor actColor;
        QColor textColor;
        QColor fill;
        QColor outline;
    };

    explicit PromptListDelegate(QAbstractItemView* view);

    void setLook(Look look);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    int cardWidth() const;

    QAbstractItemView* m_view;
    Look m_look;
    mutable QHash<qint64, int> m_heights;
    mutable int m_measuredWidth = -1;
};
