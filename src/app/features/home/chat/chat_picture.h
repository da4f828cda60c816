#pragma once

#include <QImage>
#include <QWidget>

/// One picture of a chat bubble with rounded corners: shown at most `maxSize`, never wider than the
/// bubble, keeping its proportions. Until it is there it holds a placeholder; when it cannot be shown it
/// becomes either a box in the error colours or a line of text.
class ChatPicture final : public QWidget {
    Q_OBJECT

public:
    ChatPicture(QSize maxSize, QWidget* parent = nullptr);

    void setImage(const QImage& image);
    /// A box of `box` in the error colours holding `text`.
    void showErrorBox(const QString& text, QSize box);
    /// `text` alone, in place of the picture.
    void showErrorText(const QString& text);

    const QImage& image() const { return m_image; }
    /// The error text shown, empty while the picture or its placeholder is shown.
    const QString& errorText() const { return m_errorText; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Mode { placeholder, picture, errorBox, errorText };

    QSize boxFor(int width) const;

    QSize m_maxSize;
    Mode m_mode = Mode::placeholder;
    QImage m_image;
    QString m_errorText;
    QSize m_errorBox;
};
