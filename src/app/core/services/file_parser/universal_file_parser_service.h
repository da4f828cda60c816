#pragma once

#include "core/services/file_parser/document_worker_protocol.h"
#include "core/services/file_parser/file_parse_result.h"
#include "core/services/file_parser/file_parser_limits.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

/// The document worker that parses for the service, and the limits it runs under.
struct DocumentWorkerSettings {
    /// The worker program; quillox_document_worker beside the running program when empty.
    QString program{};
    DocumentWorkerProtocol::Limits limits{.memoryBytes = FileParserLimits::kWorkerMemoryBytes,
                                          .deadlineMilliseconds = FileParserLimits::kMaxParseMilliseconds};
};

/// Turns an attached file's bytes into prompt text on the device (FileParser), in the document worker:
/// a process of its own under hard limits on memory, CPU time, files and network, which the service
/// ends at the deadline. Whatever a file does to the worker, the window stays responsive and the App
/// goes on. Keeps no state.
class UniversalFileParserService {
public:
    UniversalFileParserService() = default;
    explicit UniversalFileParserService(DocumentWorkerSettings settings) : m_settings(std::move(settings)) {}

    /// The parse of `bytes`, named by the last component of `path`; never throws, a failure is an
    /// unsuccessful result. A worker that runs past the deadline fails with "This file took too long to
    /// read", one that runs out of memory with "This file needs more memory than 256.0 MB", one that
    /// crashes or cannot start with "This file could not be read".
    QCoro::Task<FileParseResult> parseFile(QByteArray bytes, QString path, QString mimeType) const;

private:
    DocumentWorkerSettings m_settings;
};
