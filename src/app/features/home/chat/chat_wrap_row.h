#pragma once

#include <QList>
#include <QWidget>

/// Children at their preferred sizes side by side, wrapping to a new line where the width ends, with a
/// gap in both directions; the lines align left, right or centred.
class ChatWrapRow final : public QWidget {
    Q_OBJECT

public:
    ChatWrapRow(int gap, Qt::Alignment alignment, QWidget* parent = nullptr);

    /// Adds `child` (taking it over) after the others.
    void addItem(QWidget* child);
    const QList<QWidget*>& items() const { return m_items; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    /// Places the children for `width` when `apply`; the height they take.
    int arrange(int width, bool apply) const;

    int m_gap;
    Qt::Alignment m_alignment;
    QList<QWidget*> m_items;
};
