#pragma once

#include "core/services/file_parser/document_worker_protocol.h"

#include <QByteArrayView>
#include <QDeadlineTimer>

/// The document worker's side of the exchange (DocumentWorkerProtocol), apart from its input and
/// output: what it answers to a request.
namespace DocumentWorker {

struct Answer {
    int exitCode = DocumentWorkerProtocol::kAnsweredExit;
    /// The CBOR map of the parse; empty unless exitCode is DocumentWorkerProtocol::kAnsweredExit.
    QByteArray reply{};
};
/// What the worker answers to a whole request (head and bytes), parsing within `deadline`.
Answer answer(QByteArrayView request, QDeadlineTimer deadline);
/// What the worker answers to the file of `head`.
Answer answer(const DocumentWorkerProtocol::RequestHead& head, const QByteArray& bytes,
              QDeadlineTimer deadline);

}  // namespace DocumentWorker
