#pragma once

#include <QHash>
#include <QTextBrowser>

#include <memory>

class UrlLauncher;

/// Read-only, selectable Markdown text in the theme's colours, as tall as its text at the width it is
/// given (it never scrolls itself; the wheel goes to the list around it). Links to http and https
/// addresses open in the browser; other links and pictures do nothing.
class MarkdownView final : public QTextBrowser {
    Q_OBJECT

public:
    explicit MarkdownView(QWidget* parent = nullptr);

    /// Shows `markdown`; the same text again changes nothing.
    void setMarkdownText(const QString& markdown);
    const QString& markdownText() const { return m_markdown; }
    /// Left or right alignment of the paragraphs.
    void setTextAlignment(Qt::Alignment alignment);
    /// The colour of the text instead of the theme's; an invalid colour goes back to the theme's.
    void setTextColor(const QColor& color);
    /// The launcher that opens links; the desktop's when none is set.
    void setUrlLauncher(UrlLauncher* launcher) { m_launcher = launcher; }

    /// The width of the longest line without wrapping.
    int naturalWidth() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    /// A link was clicked, whether or not it was opened.
    void linkClicked(const QUrl& url);

protected:
    bool event(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyTheme();
    void renderDocument();
    /// Drops the sizes measured so far, for a text or font that has changed.
    void forgetMeasurements();
    void openLink(const QUrl& url);
    QTextDocument& measured() const;

    QString m_markdown;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    QColor m_textColor;
    UrlLauncher* m_launcher = nullptr;
    mutable QHash<int, int> m_heights;
    mutable int m_naturalWidth = -1;
    mutable std::unique_ptr<QTextDocument> m_measured;
};
