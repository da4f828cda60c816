/*
 * Turns the bytes of a web page into a string and extracts the text from its markup. Extraction
 * encodes the string as UTF-8, has libxml2 build a tree from it, and walks the body in document
 * order, gathering text nodes and passing over unwanted elements.
 */
#include "platform/text/html_text.h"

#include <QStringDecoder>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <memory>
#include <vector>

namespace {

struct DocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

bool hasName(const xmlNode* node, const char* name) {
    return node->name && xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// Looks along one sibling list without descending; a null `first` gives null.
const xmlNode* findElement(const xmlNode* first, const char* name) {
    for (const xmlNode* node = first; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && hasName(node, name)) {
            return node;
        }
    }
    return nullptr;
}

// The parameter name matches in any case, and 8 is the length of "charset=": `text/html;
// Charset="utf-8"` gives utf-8. Empty when no parameter names a charset.
QByteArray charsetOf(const QByteArray& contentType) {
    for (const QByteArray& parameter : contentType.split(';')) {
        const QByteArray trimmed = parameter.trimmed();
        if (trimmed.toLower().startsWith("charset=")) {
            QByteArray value = trimmed.mid(8).trimmed();
            if (value.size() >= 2 && (value.startsWith('"') || value.startsWith('\''))) {
                value = value.mid(1, value.size() - 2);
            }
            return value;
        }
    }
    return {};
}

}  // namespace

namespace HtmlText {

QString decode(const QByteArray& body, const QByteArray& contentType) {
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        // A charset name that Qt does not support falls through to what the page itself declares.
        if (decoder.isValid()) {
            return decoder.decode(body);
        }
    }
    QStringDecoder decoder = QStringDecoder::decoderForHtml(body);
    // Invalid when the page declares an encoding that Qt does not support.
    if (!decoder.isValid()) {
        decoder = QStringDecoder(QStringDecoder::Utf8);
    }
    return decoder.decode(body);
}

QString bodyText(const QString& html, const QStringList& removedElements) {
    const QByteArray utf8 = html.toUtf8();
    // The text is already decoded, so the page's own charset declarations must not apply again.
    const std::unique_ptr<xmlDoc, DocumentDeleter> document(
        htmlReadMemory(utf8.constData(), int(utf8.size()), nullptr, "UTF-8",
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
    if (!document) {
        return {};
    }
    // The document's children may start with a doctype or a comment, so the html element is
    // searched for instead of taken as the first.
    const xmlNode* root = findElement(document->children, "html");
    const xmlNode* body = root ? findElement(root->children, "body") : nullptr;
    if (!body) {
        return {};
    }
    std::vector<QByteArray> removed;
    for (const QString& name : removedElements) {
        removed.push_back(name.toLatin1());
    }
    const auto isRemoved = [&removed](const xmlNode* node) {
        for (const QByteArray& name : removed) {
            if (hasName(node, name.constData())) {
                return true;
            }
        }
        return false;
    };

    // Walked without recursion: the depth of a page is not ours to choose.
    QByteArray text;
    std::vector<const xmlNode*> pending;
    // Pushed last to first, so that popping from the back follows document order: for "<b>a</b>c"
    // the b element is popped first, its "a" lands above "c", and the text is "ac".
    for (const xmlNode* child = body->last; child; child = child->prev) {
        pending.push_back(child);
    }
    while (!pending.empty()) {
        const xmlNode* node = pending.back();
        pending.pop_back();
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            if (node->content) {
                text.append(reinterpret_cast<const char*>(node->content));
            }
            continue;
        }
        // A template's content is not part of the page's text, as in a browser.
        if (node->type != XML_ELEMENT_NODE || isRemoved(node) || hasName(node, "template")) {
            // The children are never pushed, so an element skipped here takes its whole subtree
            // with it; comments end here as well.
            continue;
        }
        for (const xmlNode* child = node->last; child; child = child->prev) {
            pending.push_back(child);
        }
    }
    return QString::fromUtf8(text);
}

}  // namespace HtmlText
