#pragma once

#include "data/models/attachment_model.h"

#include <QCoroTask>
#include <QList>

#include <exception>
#include <functional>
#include <optional>

class QWidget;

/// Runs the send of a message with attachments and shows its failure over `context`. A send is never run
/// again without the user: each run adds the prompt and an error to the chat, so after a failure that
/// may pass the retry dialog comes first and only its "Retry" runs the send once more.
class AttachmentNetworkErrorHandler {
public:
    using SendOperation = std::function<QCoro::Task<QList<AttachmentModel>>()>;

    /// The sent attachments, or nothing once the failure was shown (the retry dialog, or the dialog of
    /// the error's kind). Never throws.
    static QCoro::Task<std::optional<QList<AttachmentModel>>> handleNetworkOperation(
        QList<AttachmentModel> attachments, QWidget* context, SendOperation operation);

private:
    static QCoro::Task<> showFailure(QWidget* context, std::exception_ptr failure, qsizetype attachmentCount);
};
