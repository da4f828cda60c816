#pragma once

#include "shared/widgets/kept_drawing.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

/// A wrapping row of small chips and coloured words, painted: a post's topics and hashtags.
class PostTagsRow : public QWidget {
    Q_OBJECT

public:
    struct Tag {
        QString text;
        QColor color;
        /// Drawn as a rounded chip tinted with `color`; otherwise as a word in `color`.
        bool chip = false;
    };

    PostTagsRow(QList<Tag> tags, int spacing, int runSpacing, QWidget* parent = nullptr);

    /// The texts in order, as shown.
    QStringList texts() const;
    /// Whether a tag is too narrow for its text at the row's width, so it shows cut with an ellipsis.
    bool isElided() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QRect> layoutTags(int width) const;
    /// The width a tag's text may take in its box.
    static int textRoom(const Tag& tag, const QRect& box);
    QFont tagFont() const;

    QList<Tag> m_tags;
    int m_spacing;
    int m_runSpacing;
    /// The tags never change; their font and the width do.
    KeptDrawing m_drawing;
};
