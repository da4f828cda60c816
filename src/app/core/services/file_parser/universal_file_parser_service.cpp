#include "core/services/file_parser/universal_file_parser_service.h"

#include "core/constants/text_file_types.h"

#include "core/helpers/log_helper.h"
#include "core/services/file_parser/file_parser.h"

#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

QCoro::Task<FileParseResult> UniversalFileParserService::parseFile(QByteArray bytes, QString path,
                                                                   QString mimeType) const {
    const QString fileName = FileParser::fileNameOf(path);
    logDebug(QStringLiteral("Parsing file: %1, Extension: %2, Size: %3 bytes")
                 .arg(fileName, TextFileTypes::extensionOf(fileName))
                 .arg(bytes.size()));
    QFuture<FileParseResult> parsing =
        QtConcurrent::run([bytes = std::move(bytes), path = std::move(path), mimeType = std::move(mimeType)] {
            return FileParser::parse(bytes, path, mimeType);
        });
    FileParseResult result = co_await parsing;
    co_return result;
}
