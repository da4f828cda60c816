#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

/// Wrapped text limited to a number of lines, the last shown line cut with an ellipsis when more follows.
class ClampedTextView : public QWidget {
    Q_OBJECT

public:
    explicit ClampedTextView(int maxLines, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setTextFont(const QFont& font);
    void setTextColor(const QColor& color);
    void setAlignment(Qt::Alignment alignment);

    /// The lines as drawn at `width`, the last one elided when the text is cut.
    QStringList shownLines(int width) const;
    /// Whether the text needs more than the allowed lines at the current width.
    bool isCut() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList wrappedLines(int width) const;

    int m_maxLines;
    QString m_text;
    QFont m_font;
    QColor m_color;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};
