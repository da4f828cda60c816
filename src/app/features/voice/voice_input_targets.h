#pragma once

#include <QFileInfo>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

/// Where the voice overlay puts dictated text: the chat state holder, which the root app provides
/// under this type as well as under its own.
class VoiceInputTarget {
public:
    virtual ~VoiceInputTarget() = default;

    /// The input bar keeps what is typed now as the fixed beginning of later dictated text.
    virtual void triggerInputCommit() = 0;
    /// Dictated text for the input bar; nothing clears the waiting value.
    virtual void updateVoiceInputText(std::optional<QString> text) = 0;
};

/// Where the voice overlay puts a screenshot taken during dictation: the attachment state holder.
class SelectedFilesTarget {
public:
    virtual ~SelectedFilesTarget() = default;

    /// Turns `files` into attachments of the next prompt; never fails towards the caller.
    virtual QCoro::Task<> processSelectedFiles(QList<QFileInfo> files) = 0;
};
