#pragma once

#include <QCoroTask>
#include <QString>

struct UnifiedChatMessageModel;

/// Copies one chat message as plain text or as Markdown, and tells the user how it went by a toast.
/// The two renderings are pasted elsewhere, so their labels, placeholders and line breaks are fixed.
class ClipboardService {
public:
    /// Copies the plain rendering; a success toast "Message copied as text". Throws ClipboardException
    /// when the copy fails, after its toast was shown.
    static QCoro::Task<> copyAsPlainText(UnifiedChatMessageModel message);
    /// Copies the Markdown rendering; a success toast "Message copied as markdown". Throws
    /// ClipboardException when the copy fails, after its toast was shown.
    static QCoro::Task<> copyAsMarkdown(UnifiedChatMessageModel message);

    /// The plain rendering: Markdown marks stripped, pictures, tool calls and files as text lines.
    /// Never fails, never empty.
    static QString convertToPlainText(const UnifiedChatMessageModel& message);
    /// The Markdown rendering: the text as written, pictures as images, tool calls as JSON blocks and
    /// files as links. Never fails, never empty.
    static QString convertToMarkdown(const UnifiedChatMessageModel& message);

    /// Puts `text` on the clipboard through the container's ClipboardWriter (the application's
    /// clipboard when none is registered). An empty text only shows the warning "No content to copy".
    /// Throws ClipboardException when the clipboard refuses, after an error toast.
    static QCoro::Task<> copyToClipboard(QString text);
};
