#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

/// Reading the text of web pages.
namespace HtmlText {

/// `body` as text: in the charset that `contentType` names ("text/html; charset=iso-8859-1"), else in the
/// one the page itself declares (byte-order mark or <meta> charset), else as UTF-8.
QString decode(const QByteArray& body, const QByteArray& contentType);

/// The text content of the page's body element, as a browser's `textContent` gives it, after removing
/// every element whose name is in `removedElements` (lower-case HTML element names such as "script").
/// Leading and trailing white space stays. Empty when the page has no body. Tolerates broken markup;
/// elements nested deeper than the parser's depth limit (256) are left out.
QString bodyText(const QString& html, const QStringList& removedElements);

}  // namespace HtmlText
