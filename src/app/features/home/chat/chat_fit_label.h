#pragma once

#include <QColor>
#include <QWidget>

/// One line of text that shrinks its font, down to a least size, to fit the width it gets, and is cut
/// with an ellipsis only below that.
class ChatFitLabel final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kLeastPixelSize = 9;

    ChatFitLabel(const QString& text, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setColor(const QColor& color);
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
    /// The font the text is drawn with at the current width.
    QFont fittedFont() const;
    /// The text as drawn: whole, or cut with an ellipsis.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};
