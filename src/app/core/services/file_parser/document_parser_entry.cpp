/*
 * Exports FileParser::parse under an unmangled C symbol, the one kParseDocumentSymbol spells,
 * without passing a deadline of its own.
 */
#include "core/services/file_parser/document_parser_entry.h"

#include "core/services/file_parser/file_parser.h"

extern "C" Q_DECL_EXPORT FileParseResult quilloxParseDocument(const QByteArray& bytes, const QString& path,
                                                              const QString& mimeType) {
    return FileParser::parse(bytes, path, mimeType);
}
