/*
 * Renders Markdown as themed rich text and sizes the view to fit it. A new text or alignment goes
 * through renderDocument, which rebuilds the document from m_markdown and drops the measured
 * sizes; the size queries fill them again from a clone of the document. Theme, polish, parent and
 * font changes arrive in event(), which restyles through applyTheme or only forgets the
 * measurements. Clicked links end in openLink, which announces them before it decides whether to
 * launch.
 */
#include "shared/widgets/markdown_view.h"

#include "core/errors/detached_task.h"
#include "shared/utils/markdown_html.h"
#include "shared/utils/url_utils.h"
#include "shared/widgets/unloading_text_document.h"
#include "start/theme/color_opacity.h"
#include "start/theme/theme_scope.h"
#include "start/theme/zuno_context_extension.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>

#include <cmath>
#include <memory>

namespace {

// Writes the alpha with two decimals, so red at alpha 128 becomes "rgba(255, 0, 0, 0.50)".
QString markdownCssColor(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 2);
}

// The address is taken by value so that the coroutine keeps its own copy while it waits. The
// launcher is only pointed to and has to outlive the launch.
QCoro::Task<> launchMarkdownLink(QString url, UrlLauncher* launcher) {
    co_await UrlUtils::launchURL(url, *launcher);
}

}  // namespace

MarkdownView::MarkdownView(QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("markdownView"));
    // An answer's text is the gateway's: whatever file it names is not read. Overriding the browser's
    // loadResource is not enough, as a document reads the file itself when its view hands back nothing.
    setDocument(new UnloadingTextDocument(this));
    // With both kinds of opening off, the browser neither navigates away from the answer nor
    // starts a program itself; a click only emits anchorClicked, which leads to openLink.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                            Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    // Without a margin the measured sizes are those of the text alone.
    document()->setDocumentMargin(0);
    connect(this, &QTextBrowser::anchorClicked, this, &MarkdownView::openLink);
    applyTheme();
}

void MarkdownView::setMarkdownText(const QString& markdown) {
    if (markdown == m_markdown) {
        return;
    }
    m_markdown = markdown;
    renderDocument();
}

void MarkdownView::setTextAlignment(Qt::Alignment alignment) {
    if (alignment == m_alignment) {
        return;
    }
    m_alignment = alignment;
    // The alignment lives in the block formats of the rendered document, so it has to be written
    // into them again.
    renderDocument();
}

// Only the palette changes: text without a colour of its own takes it when painted, so neither the
// HTML nor the measured sizes need redoing. Links and quotes keep the colours of the style sheet.
void MarkdownView::setTextColor(const QColor& color) {
    m_textColor = color;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text,
                     color.isValid() ? color : ZunoContextExtension::colorScheme(this).onSurface);
    setPalette(palette);
}

void MarkdownView::applyTheme() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& text = ZunoContextExtension::textTheme(this);
    QPalette palette = this->palette();
    // The card behind the view shows through.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, m_textColor.isValid() ? m_textColor : colors.onSurface);
    palette.setColor(QPalette::Link, colors.primary);
    palette.setColor(QPalette::Highlight, withOpacity(colors.primary, 0.35));
    palette.setColor(QPalette::HighlightedText, colors.onSurface);
    setPalette(palette);
    const QFont font = ZunoContextExtension::font(this, text.bodyMedium);
    // The editor gives its document the widget's font whenever that changes, as on joining a page.
    setFont(font);

    // Rich text takes no alpha for cell backgrounds, so the shades are mixed over the card.
    const QColor card = ZunoContextExtension::theme(this).cardColor;
    const QColor codeBackground = blendOver(colors.onSurface, card, colors.isDark ? 0.12 : 0.05);
    const QColor gridLine = blendOver(colors.outline, card, 0.45);
    const QColor gridHead = blendOver(colors.onSurface, card, 0.06);
    // The five colours go in with one call, so a place that occurs more than once, such as %2 for
    // inline code and code blocks, gets the same colour throughout.
    const QString styleSheet =
        QStringLiteral(
            "a { color: %1; text-decoration: underline; }"
            "code { font-family: 'DejaVu Sans Mono', monospace; background-color: %2; }"
            "pre { font-family: 'DejaVu Sans Mono', monospace; margin: 0; white-space: pre-wrap; }"
            "table.code { background-color: %2; margin-top: 6px; margin-bottom: 6px; }"
            "table.grid { border-collapse: collapse; border-color: %3; border-style: solid;"
            " margin-top: 6px; margin-bottom: 6px; }"
            "table.grid th { background-color: %4; font-weight: 600; border-color: %3; }"
            "table.grid td { border-color: %3; }"
            "blockquote { color: %5; margin-left: 12px; }"
            "h1 { font-size: x-large; } h2 { font-size: large; } h3 { font-size: medium; }")
            .arg(markdownCssColor(colors.primary), markdownCssColor(codeBackground),
                 markdownCssColor(gridLine), markdownCssColor(gridHead),
                 markdownCssColor(colors.onSurfaceVariant));
    // Spares a render when nothing in the document would differ. The setFont call above may
    // already have passed the font to the document, so a change of font alone can return here;
    // event() has then dropped the measurements on the FontChange.
    if (styleSheet == document()->defaultStyleSheet() && font == document()->defaultFont()) {
        return;
    }
    document()->setDefaultFont(font);
    // A default style sheet affects only HTML set after it, so the text has to be rendered again
    // below.
    document()->setDefaultStyleSheet(styleSheet);
    renderDocument();
}

void MarkdownView::renderDocument() {
    setHtml(MarkdownHtml::render(m_markdown));
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat alignment;
    alignment.setAlignment(m_alignment);
    // Merging sets the alignment alone and keeps the margins and indents that the HTML gave each
    // block.
    cursor.mergeBlockFormat(alignment);
    forgetMeasurements();
}

// The heights, the natural width and the clone go together, as a clone kept from the old text
// would give wrong sizes for the new one. The layout is then told to ask for the size again.
void MarkdownView::forgetMeasurements() {
    m_heights.clear();
    m_naturalWidth = -1;
    m_measured.reset();
    updateGeometry();
}

QTextDocument& MarkdownView::measured() const {
    // Measured on a copy: the view lays its own document out at the view's width. The copy is the
    // document's child, so it asks the document for the pictures it names and reads no file either.
    if (!m_measured) {
        // The clone is deleted by m_measured, a member, which goes before the base class and its
        // document; the parent therefore does not delete it a second time.
        m_measured.reset(document()->clone(document()));
    }
    return *m_measured;
}

int MarkdownView::naturalWidth() const {
    if (m_naturalWidth < 0) {
        QTextDocument& copy = measured();
        // A text width of -1 turns wrapping at the edge off, so the ideal width is that of the
        // longest line. It is rounded up with two pixels to spare: 100.3 gives 103.
        copy.setTextWidth(-1);
        m_naturalWidth = static_cast<int>(std::ceil(copy.idealWidth())) + 2;
    }
    return m_naturalWidth;
}

// Heights are kept for each width asked for, as laying out a long text is costly. This and
// naturalWidth share one clone, and each sets the text width before it reads a size, so their
// order does not matter.
int MarkdownView::heightForWidth(int width) const {
    const auto known = m_heights.constFind(width);
    if (known != m_heights.constEnd()) {
        return *known;
    }
    QTextDocument& copy = measured();
    copy.setTextWidth(width);
    const int height = static_cast<int>(std::ceil(copy.size().height()));
    m_heights.insert(width, height);
    return height;
}

QSize MarkdownView::sizeHint() const {
    const int width = naturalWidth();
    return {width, heightForWidth(width)};
}

// Lets a layout make the view narrower than its longest line; the text then wraps.
QSize MarkdownView::minimumSizeHint() const {
    return {0, 0};
}

bool MarkdownView::event(QEvent* event) {
    const QEvent::Type type = event->type();
    // ParentChange also comes when the view is taken out of its parent, and there is no new place
    // to take a theme from then.
    const bool placed = type == QEvent::ParentChange && parentWidget() != nullptr;
    if (type == ZunoThemeChangeEvent::type() || type == QEvent::Polish || placed) {
        applyTheme();
    }
    const bool handled = QTextBrowser::event(event);
    if (type == QEvent::FontChange) {
        // The editor has just given its document the new font.
        forgetMeasurements();
    }
    return handled;
}

void MarkdownView::wheelEvent(QWheelEvent* event) {
    // An ignored event travels on to the parent widget. The base class is not called, as it would
    // scroll, or zoom while Ctrl is held.
    event->ignore();
}

void MarkdownView::resizeEvent(QResizeEvent* event) {
    QTextBrowser::resizeEvent(event);
    // The hidden scroll bar still has a position, and one left over from another size would cut
    // off the first lines.
    verticalScrollBar()->setValue(0);
}

void MarkdownView::openLink(const QUrl& url) {
    Q_EMIT linkClicked(url);
    const QString scheme = url.scheme().toLower();
    // A relative link has an empty scheme and stops here, as "mailto" does.
    if (scheme != u"http" && scheme != u"https") {
        return;
    }
    detach(launchMarkdownLink(url.toString(), m_launcher ? m_launcher : &UrlLauncher::platformDefault()));
}
