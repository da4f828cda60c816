#pragma once

#include "core/services/file_parser/file_parse_result.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

/// Turns an attached file's bytes into prompt text on the device (FileParser), on a worker thread so
/// the window stays responsive. Keeps no state.
class UniversalFileParserService {
public:
    /// The parse of `bytes`, named by the last component of `path`; never throws, a failure is an
    /// unsuccessful result.
    QCoro::Task<FileParseResult> parseFile(QByteArray bytes, QString path, QString mimeType) const;
};
