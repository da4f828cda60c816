/*
 * Turns Markdown into HTML in two passes: md4c writes UTF-8 HTML piece by piece into a byte
 * buffer, then text replacements reshape its tags into ones Qt's rich text can draw. Finished
 * results sit in one static cache keyed by the Markdown text, so a repeated text skips both
 * passes. The replacements match md4c's exact spelling of its tags; a tag written differently
 * would pass through unchanged.
 */
#include "shared/utils/markdown_html.h"

#include <md4c-html.h>

#include <QCache>
#include <QRegularExpression>

namespace {

// The renderings kept, by the bytes of their source and HTML: a few screens of a chat, so rows that scroll
// back are not converted again, while a long chat's rows far from the viewport keep nothing.
constexpr qsizetype kMarkdownCacheBytes = 1024 * 1024;

void appendMarkdownOutput(const MD_CHAR* text, MD_SIZE size, void* buffer) {
    static_cast<QByteArray*>(buffer)->append(text, static_cast<qsizetype>(size));
}

// Rich text has no form controls, picture loading stays off and code and tables get their own frames.
QString adaptForRichText(QString html) {
    // Raw HTML and quotes in the source reach this point escaped, so a quote really ends the
    // attribute. The captures are escaped too and go into the link as they are.
    static const QRegularExpression picture(
        QStringLiteral("<img src=\"([^\"]*)\" alt=\"([^\"]*)\"(?: title=\"[^\"]*\")?>"));
    static const QRegularExpression checked(
        QStringLiteral("<input type=\"checkbox\" class=\"task-list-item-checkbox\" disabled checked>"));
    static const QRegularExpression unchecked(
        QStringLiteral("<input type=\"checkbox\" class=\"task-list-item-checkbox\" disabled>"));
    html.replace(checked, QStringLiteral("\u2611 "));
    html.replace(unchecked, QStringLiteral("\u2610 "));
    QString result;
    result.reserve(html.size());
    qsizetype from = 0;
    // For "a", a picture, then "b", this copies "a", writes the link and moves past the picture;
    // the "b" is copied after the loop.
    for (auto it = picture.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(html).mid(from, match.capturedStart() - from);
        const QString alt = match.captured(2);
        result += QStringLiteral("<a href=\"") + match.captured(1) + QStringLiteral("\">") +
                  (alt.isEmpty() ? match.captured(1) : alt) + QStringLiteral("</a>");
        from = match.capturedEnd();
    }
    result += QStringView(html).mid(from);
    result.replace(QStringLiteral("\n</code></pre>"), QStringLiteral("</code></pre>"));
    result.replace(QStringLiteral("<del>"), QStringLiteral("<s>"));
    result.replace(QStringLiteral("</del>"), QStringLiteral("</s>"));
    result.replace(QStringLiteral("<pre>"),
                   QStringLiteral("<table class=\"code\" width=\"100%\" cellspacing=\"0\" cellpadding=\"10\">"
                                  "<tr><td><pre>"));
    result.replace(QStringLiteral("</pre>"), QStringLiteral("</pre></td></tr></table>"));
    // Matches only the bare tag, so the code frames inserted above, which carry attributes, do not
    // become grids.
    result.replace(QStringLiteral("<table>"),
                   QStringLiteral("<table class=\"grid\" cellspacing=\"0\" cellpadding=\"6\" border=\"1\">"));
    return result;
}

}  // namespace

QString MarkdownHtml::render(const QString& markdown) {
    static QCache<QString, QString> converted(kMarkdownCacheBytes);
    if (const QString* known = converted.object(markdown)) {
        return *known;
    }
    const QByteArray utf8 = markdown.toUtf8();
    QByteArray html;
    html.reserve(utf8.size() * 2);
    const int failed = md_html(utf8.constData(), static_cast<MD_SIZE>(utf8.size()), appendMarkdownOutput,
                               &html, MD_DIALECT_GITHUB | MD_FLAG_NOHTML, MD_HTML_FLAG_SKIP_UTF8_BOM);
    QString result = failed != 0 ? QStringLiteral("<p style=\"white-space: pre-wrap\">") +
                                       markdown.toHtmlEscaped() + QStringLiteral("</p>")
                                 : adaptForRichText(QString::fromUtf8(html));
    result.squeeze();
    // Counts two bytes for each UTF-16 unit: 100 units of source and 400 of HTML cost 1000.
    const qsizetype bytes = (markdown.size() + result.size()) * qsizetype(sizeof(QChar));
    // The cache owns the copy and deletes it at once if it costs more than the whole limit, so the
    // local string is returned.
    converted.insert(markdown, new QString(result), qMax<qsizetype>(bytes, 1));
    return result;
}
