#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

#include <functional>

/// A label of the attachment tiles that keeps to `maxLines` lines of its width and cuts what does not fit
/// with an ellipsis; `fullText` is the whole text, `text` what shows. Its font and colour follow the theme.
class AttachmentTileLabel : public QLabel {
    Q_OBJECT

public:
    struct Style {
        double size = 12;
        int weight = 400;
        bool italic = false;
        /// The text colour from the label's theme.
        std::function<QColor(const QWidget*)> color;
    };

    AttachmentTileLabel(const QString& objectName, int maxLines, Style style, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return m_fullText; }
    /// Whether the whole text shows, without an ellipsis.
    bool isWhole() const { return m_whole; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refit();
    void applyStyle();

    int m_maxLines;
    Style m_style;
    QString m_fullText;
    bool m_whole = true;
};
