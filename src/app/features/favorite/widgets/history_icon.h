#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

/// The line icons of the chat-history screens that the kit's glyphs lack.
enum class HistoryGlyph {
    lock,
    lockOpen,
    globe,
    shield,
    filter,
    calendar,
    sort,
    clearAll,
    trash,
    share,
    play,
    info
};

/// Draws one HistoryGlyph in a square of the given size, in one colour.
class HistoryIcon : public QWidget {
    Q_OBJECT

public:
    HistoryIcon(HistoryGlyph glyph, double size, QWidget* parent = nullptr);

    HistoryGlyph glyph() const { return m_glyph; }
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    static void paintGlyph(QPainter& painter, HistoryGlyph glyph, const QRectF& box, const QColor& color);
    /// The glyph as a button icon of `size` logical pixels, sharp at `devicePixelRatio`.
    static QIcon toIcon(HistoryGlyph glyph, int size, const QColor& color, double devicePixelRatio);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HistoryGlyph m_glyph;
    QColor m_color = Qt::white;
};
