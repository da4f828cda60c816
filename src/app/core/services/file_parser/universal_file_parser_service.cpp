#include "core/services/file_parser/universal_file_parser_service.h"

#include "core/constants/text_file_types.h"

#include "core/helpers/log_helper.h"
#include "core/services/file_parser/document_parser_entry.h"
#include "core/services/file_parser/file_parser.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace {

/// The parser lives in a module of its own beside the program, loaded on the first attached document:
/// its archive and YAML libraries are of no use to any screen before. Resolved once, on a worker thread.
struct DocumentParser {
    ParseDocumentFunction parse = nullptr;
    QString failure;

    DocumentParser() {
        QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/quillox_documents"));
        library.setLoadHints(QLibrary::PreventUnloadHint);
        parse = reinterpret_cast<ParseDocumentFunction>(library.resolve(kParseDocumentSymbol));
        if (!parse) {
            failure = QStringLiteral("The document parser cannot be loaded: ") + library.errorString();
        }
    }

    static const DocumentParser& get() {
        static const DocumentParser parser;
        return parser;
    }
};

}  // namespace

QCoro::Task<FileParseResult> UniversalFileParserService::parseFile(QByteArray bytes, QString path,
                                                                   QString mimeType) const {
    const QString fileName = FileParser::fileNameOf(path);
    logDebug(QStringLiteral("Parsing file: %1, Extension: %2, Size: %3 bytes")
                 .arg(fileName, TextFileTypes::extensionOf(fileName))
                 .arg(bytes.size()));
    QFuture<FileParseResult> parsing =
        QtConcurrent::run([bytes = std::move(bytes), path = std::move(path), mimeType = std::move(mimeType)] {
            const DocumentParser& parser = DocumentParser::get();
            return parser.parse ? parser.parse(bytes, path, mimeType)
                                : FileParseResult::failed(parser.failure);
        });
    FileParseResult result = co_await parsing;
    co_return result;
}
