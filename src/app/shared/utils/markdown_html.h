#pragma once

#include <QString>

/// Markdown of the GitHub dialect as rich-text HTML for QTextDocument. Raw HTML in the Markdown stays
/// text; a picture becomes a link to its address (nothing is fetched); code blocks and tables carry the
/// classes "code" and "grid" for the view's style sheet. Each distinct text is converted once and kept.
namespace MarkdownHtml {

QString render(const QString& markdown);

}  // namespace MarkdownHtml
