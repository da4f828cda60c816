#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

class QFont;

/// The lines `text` takes wrapped at `lineWidth` in `font` (its line breaks end a line too), at most
/// `maxLines` of them, the last ending in an ellipsis when the text goes on; `cut` tells whether it did.
QStringList elidedLines(const QString& text, const QFont& font, int lineWidth, int maxLines,
                        bool* cut = nullptr);

/// A label that shows as much of its text as fits on `maxLines` lines at its width, the last shown line
/// ending in an ellipsis when the text is cut. Its height is the lines it shows (one for an empty text);
/// the whole text is its accessible name and, when cut, its tooltip. The text is always plain: markup in
/// it is shown as written.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    ElidedLabel(QString text, int maxLines, QWidget* parent = nullptr);

    const QString& fullText() const { return m_fullText; }
    void setFullText(QString text);
    /// Whether the shown text is cut.
    bool isElided() const { return m_elided; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();

    QString m_fullText;
    int m_maxLines;
    bool m_elided = false;
};
