#pragma once

#include "core/services/file_parser/file_parse_result.h"

#include <QByteArray>
#include <QString>

// What the document parser module (quillox_documents) exports: FileParser::parse with its own deadline.
using ParseDocumentFunction = FileParseResult (*)(const QByteArray& bytes, const QString& path,
                                                  const QString& mimeType);

inline constexpr char kParseDocumentSymbol[] = "quilloxParseDocument";
