/*
 * Turns a chat message into plain or Markdown text and puts it on the clipboard. Both renderings
 * run through renderMessage, which picks the sections by content type and fills gaps with the
 * placeholders of the chosen rendering; the plain one also strips Markdown marks by an ordered
 * list of patterns. copyRendering then hands the text to putOnClipboard. Failures inside a section
 * become a line of text, while clipboard failures show a toast first and then travel on as
 * ClipboardException, so a caller need not show another.
 */
#include "core/services/clipboard/clipboard_service.h"

#include "core/constants/file_constraints.h"
#include "core/di/service_locator.h"
#include "core/helpers/exception_text.h"
#include "core/services/clipboard/clipboard_exception.h"
#include "core/services/clipboard/clipboard_writer.h"
#include "data/models/unified_chat_message_model.h"
#include "engine/platform_exception.h"
#include "shared/services/global_message_service.h"

#include <QRegularExpression>

#include <array>
#include <exception>
#include <memory>

namespace {

enum class Rendering { plain, markdown };

// The placeholders and fallbacks of one rendering.
struct RenderingTexts {
    const char* emptyMessage;
    const char* imageUnavailable;
    const char* mixedUnavailable;
    const char* toolCallUnavailable;
    // Used when the finished text trims down to nothing; emptyMessage stands for a text message
    // whose content is empty from the start.
    const char* noContent;
    const char* conversionFailed;
};

// These texts must stay non-empty: the promise that a rendering is never empty rests on them.
constexpr RenderingTexts kPlainTexts{"[Empty message]",
                                     "[Image content not available]",
                                     "[Mixed content not available]",
                                     "[Tool call content not available]",
                                     "[No content available]",
                                     "[Content conversion failed]"};
constexpr RenderingTexts kMarkdownTexts{"*[Empty message]*",
                                        "*[Image content not available]*",
                                        "*[Mixed content not available]*",
                                        "*[Tool call content not available]*",
                                        "*[No content available]*",
                                        "*[Content conversion failed]*"};

const RenderingTexts& textsOf(Rendering rendering) {
    return rendering == Rendering::plain ? kPlainTexts : kMarkdownTexts;
}

// What "\s" matches in the patterns of the stripper: every white-space character, Unicode's included,
// while "\d" stays with the ASCII digits.
const QString& stripperSpace() {
    static const QString space = QStringLiteral(
        "[\\t\\n\\x{0B}\\f\\r "
        "\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}"
        "\\x{FEFF}]");
    return space;
}

struct StripperRule {
    QRegularExpression pattern;
    QString replacement;
};

StripperRule stripperRule(QString pattern, QString replacement, bool multiLine = false) {
    // The bracketed form goes first. If "\s" were replaced inside "[\s]", the result would be a
    // class within brackets, which the engine reads as one class followed by a literal "]". The
    // inserted text holds no "\s", so the second pass leaves it alone.
    pattern.replace(QStringLiteral("[\\s]"), stripperSpace()).replace(QStringLiteral("\\s"), stripperSpace());
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    // Makes "^" and "$" match at each line instead of just at the ends of the text, which the
    // line-start marks need.
    if (multiLine) {
        options |= QRegularExpression::MultilineOption;
    }
    return {QRegularExpression(pattern, options), std::move(replacement)};
}

// The Markdown marks the plain rendering removes, in the order they are applied.
const std::array<StripperRule, 15>& stripperRules() {
    // Order matters. Images come before links, or "![a](u)" would lose its link part first and
    // leave "!a" instead of "[Image: a]". Fenced blocks come before inline code, or the backticks
    // would be taken in pairs and the code left in place of "[Code Block]". Lines of three or more
    // asterisks go before the emphasis rules, which would leave a stray "*" of "***". In a
    // replacement "\1" is the captured text. The static array compiles the patterns once, at the
    // first use.
    static const std::array<StripperRule, 15> rules{
        stripperRule(QStringLiteral("^#{1,6}\\s+"), {}, true),
        stripperRule(QStringLiteral("^\\*\\*\\*+$"), {}, true),
        stripperRule(QStringLiteral("\\*\\*([^*]*)\\*\\*"), QStringLiteral("\\1")),
        stripperRule(QStringLiteral("\\*([^*]*)\\*"), QStringLiteral("\\1")),
        stripperRule(QStringLiteral("__([^_]*)__"), QStringLiteral("\\1")),
        stripperRule(QStringLiteral("_([^_]*)_"), QStringLiteral("\\1")),
        stripperRule(QStringLiteral("```[^`]*```"), QStringLiteral("[Code Block]")),
        stripperRule(QStringLiteral("`([^`]*)`"), QStringLiteral("\\1")),
        stripperRule(QStringLiteral("!\\[([^\\]]*)\\]\\([^)]*\\)"), QStringLiteral("[Image: \\1]")),
        stripperRule(QStringLiteral("\\[([^\\]]*)\\]\\([^)]*\\)"), QStringLiteral("\\1")),
        stripperRule(QStringLiteral("^>\\s*"), {}, true),
        stripperRule(QStringLiteral("^---+$"), {}, true),
        stripperRule(QStringLiteral("^[\\s]*[-*+]\\s+"), {}, true),
        stripperRule(QStringLiteral("^[\\s]*\\d+\\.\\s+"), {}, true),
        stripperRule(QStringLiteral("\\n\\s*\\n\\s*\\n+"), QStringLiteral("\n\n")),
    };
    return rules;
}

// Each rule works on the output of the one before. For example "## Title\n\n\n**bold** text" ends
// as "Title\n\nbold text": the heading mark, the asterisks and the extra blank line go in separate
// rules.
QString stripMarkdown(const QString& text) {
    if (text.isEmpty()) {
        return text;
    }
    QString result = text;
    for (const StripperRule& rule : stripperRules()) {
        // One unusable pattern gives back the original text rather than a half-stripped one.
        if (!rule.pattern.isValid()) {
            return text;
        }
        result.replace(rule.pattern, rule.replacement);
    }
    result = result.trimmed();
    // A text made of marks alone, such as "---", would vanish; it is returned as written, which
    // lets renderMessage count on a non-empty result for non-empty input.
    return result.isEmpty() ? text : result;
}

// Tests for empty, not blank: a name of spaces is kept as it is.
QString textOrFallback(const QString& text, const char* fallback) {
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

// The message's own images come first, then its image attachments. The buffer stays untouched when
// there are neither, which is how renderMessage knows to write a placeholder.
void appendImageSection(QString& buffer, const UnifiedChatMessageModel& message, Rendering rendering) {
    const bool plain = rendering == Rendering::plain;
    try {
        int number = 0;
        for (const OpenRouterImageContentModel& image :
             message.images.value_or(QList<OpenRouterImageContentModel>())) {
            // Counted from 1 and before the URL is looked at, so the plain rendering numbers an
            // image without a URL too.
            ++number;
            const QString& url = image.imageUrl.url;
            if (plain) {
                buffer += QStringLiteral("[Image ") + QString::number(number) + QStringLiteral("]\n");
            } else if (url.isEmpty()) {
                buffer += QStringLiteral("*[Image URL not available]*\n");
            } else {
                buffer += QStringLiteral("![Image](") + url + QStringLiteral(")\n");
            }
        }
        for (const AttachmentModel& attachment : message.imageAttachments()) {
            // Each attachment has its own guard, so one that cannot be read becomes an error line
            // and the rest still follow. The line is built in full before it is appended, so a
            // throw leaves no partial line behind.
            try {
                if (plain) {
                    buffer += QStringLiteral("[Image: ") + textOrFallback(attachment.name, "Unknown") +
                              QStringLiteral("]\n");
                    continue;
                }
                const QString name = textOrFallback(attachment.name, "Image");
                const QString url = attachment.displayUrl();
                buffer +=
                    url.isEmpty()
                        ? QStringLiteral("*[Image: ") + name + QStringLiteral(" - URL not available]*\n")
                        : QStringLiteral("![") + name + QStringLiteral("](") + url + QStringLiteral(")\n");
            } catch (...) {
                buffer += plain ? QStringLiteral("[Image: Error reading attachment]\n")
                                : QStringLiteral("*[Image attachment error]*\n");
            }
        }
    } catch (...) {
        buffer += plain ? QStringLiteral("[Error processing images]\n")
                        : QStringLiteral("*[Error processing images]*\n");
    }
}

void appendToolCallSection(QString& buffer, const UnifiedChatMessageModel& message, Rendering rendering) {
    // No calls means no heading: the empty buffer then makes renderMessage write its own
    // placeholder.
    if (!message.toolCalls || message.toolCalls->isEmpty()) {
        return;
    }
    const bool plain = rendering == Rendering::plain;
    try {
        buffer += plain ? QStringLiteral("Tool Calls:\n\n") : QStringLiteral("**Tool Calls:**\n\n");
        for (const OpenRouterToolCallModel& call : *message.toolCalls) {
            try {
                const QString name = textOrFallback(call.function.name, "Unknown Function");
                // Arguments are copied as they stand, without parsing; empty ones appear as "{}".
                // In plain text a call "search" without arguments reads "Function: search", then
                // "Arguments: {}".
                const QString arguments = textOrFallback(call.function.arguments, "{}");
                buffer += plain ? QStringLiteral("Function: ") + name + QStringLiteral("\nArguments: ") +
                                      arguments + QStringLiteral("\n\n")
                                : QStringLiteral("### ") + name + QStringLiteral("\n\n```json\n") +
                                      arguments + QStringLiteral("\n```\n\n");
            } catch (...) {
                buffer += plain
                              ? QStringLiteral(
                                    "Function: [Error reading tool call]\nArguments: [Unable to process]\n\n")
                              : QStringLiteral(
                                    "### [Tool Call Error]\n\n```\n[Unable to process tool call]\n```\n\n");
            }
        }
    } catch (...) {
        buffer += plain ? QStringLiteral("Tool Calls: [Error processing tool calls]\n\n")
                        : QStringLiteral("**Tool Calls:** *[Error processing tool calls]*\n\n");
    }
}

void appendAttachmentSection(QString& buffer, const UnifiedChatMessageModel& message, Rendering rendering) {
    const bool plain = rendering == Rendering::plain;
    try {
        QList<AttachmentModel> files;
        for (const AttachmentModel& attachment : message.attachments) {
            // Image attachments are left out; appendImageSection writes them for image and mixed
            // messages.
            if (attachment.type != AttachmentType::image) {
                files.append(attachment);
            }
        }
        // Checked before the separator and the heading, so a message with nothing but pictures
        // attached gets neither.
        if (files.isEmpty()) {
            return;
        }
        if (!buffer.isEmpty()) {
            buffer += QStringLiteral("\n\n");
        }
        buffer += plain ? QStringLiteral("Attachments:\n") : QStringLiteral("**Attachments:**\n\n");
        for (const AttachmentModel& file : files) {
            try {
                const QString name = textOrFallback(file.name, "Unknown File");
                if (plain) {
                    buffer += QStringLiteral("- ") + name + QStringLiteral(" (") +
                              textOrFallback(FileConstraints::formatFileSize(file.size), "Unknown size") +
                              QStringLiteral(")\n");
                    continue;
                }
                const QString url = file.displayUrl();
                buffer +=
                    url.isEmpty()
                        ? QStringLiteral("- ") + name + QStringLiteral(" *(URL not available)*\n")
                        : QStringLiteral("- [") + name + QStringLiteral("](") + url + QStringLiteral(")\n");
            } catch (...) {
                buffer += QStringLiteral("- [Attachment error]\n");
            }
        }
    } catch (...) {
        if (!buffer.isEmpty()) {
            buffer += QStringLiteral("\n\n");
        }
        buffer += plain ? QStringLiteral("Attachments: [Error processing attachments]\n")
                        : QStringLiteral("**Attachments:** *[Error processing attachments]*\n\n");
    }
}

// Builds the body first, then the list of files if message.hasAttachments is set; the attachment
// list alone does not bring it in. No path returns an empty text: for a text message, "" gives the
// empty-message placeholder, while a content of three spaces passes that test, is trimmed away at
// the end and gives the no-content one.
QString renderMessage(const UnifiedChatMessageModel& message, Rendering rendering) {
    const RenderingTexts& texts = textsOf(rendering);
    const bool plain = rendering == Rendering::plain;
    const auto body = [plain](const QString& content) { return plain ? stripMarkdown(content) : content; };
    try {
        QString buffer;
        switch (message.contentType) {
            case MessageContentType::text:
                buffer +=
                    message.content.isEmpty() ? QString::fromUtf8(texts.emptyMessage) : body(message.content);
                break;
            case MessageContentType::image:
                appendImageSection(buffer, message, rendering);
                if (buffer.isEmpty()) {
                    buffer += QString::fromUtf8(texts.imageUnavailable);
                }
                break;
            case MessageContentType::mixed:
                if (!message.content.isEmpty()) {
                    buffer += body(message.content) + QStringLiteral("\n\n");
                }
                appendImageSection(buffer, message, rendering);
                if (buffer.isEmpty()) {
                    buffer += QString::fromUtf8(texts.mixedUnavailable);
                }
                break;
            case MessageContentType::toolCall:
                appendToolCallSection(buffer, message, rendering);
                if (buffer.isEmpty()) {
                    buffer += QString::fromUtf8(texts.toolCallUnavailable);
                }
                break;
            case MessageContentType::toolResponse:
                if (plain) {
                    buffer += QStringLiteral("Tool Response:\n\n") +
                              (message.content.isEmpty() ? QStringLiteral("[No response content]")
                                                         : stripMarkdown(message.content));
                } else {
                    buffer += QStringLiteral("**Tool Response:**\n\n```\n") +
                              textOrFallback(message.content, "[No response content]") +
                              QStringLiteral("\n```");
                }
                break;
        }
        if (message.hasAttachments) {
            appendAttachmentSection(buffer, message, rendering);
        }
        // Sections end in line breaks meant for what might follow; the trailing ones go here.
        buffer = buffer.trimmed();
        return buffer.isEmpty() ? QString::fromUtf8(texts.noContent) : buffer;
    } catch (...) {
        // Drops the half-built buffer and falls back to the content itself.
        return message.content.isEmpty() ? QString::fromUtf8(texts.conversionFailed) : body(message.content);
    }
}

void showCopyError(const QString& text) {
    GlobalMessageService::show(MessageType::error, text);
}

// A refused write ends in one toast followed by ClipboardException. Empty text is no failure: it
// returns normally, so copyRendering would add its success toast, which is why renderMessage must
// not hand over an empty text.
void putOnClipboard(const QString& text) {
    if (text.isEmpty()) {
        GlobalMessageService::show(MessageType::warning, QStringLiteral("No content to copy"));
        return;
    }
    QString failure;
    try {
        ServiceLocator& locator = serviceLocator();
        if (locator.isRegistered<ClipboardWriter>()) {
            locator.get<ClipboardWriter>()->setText(text);
        } else {
            QtClipboardWriter().setText(text);
        }
        return;
    } catch (const PlatformException& refusal) {
        // Any other code falls to the general text; the exception's own message is not shown.
        if (refusal.code() == u"clipboard_access_denied") {
            failure = QStringLiteral("Clipboard access denied. Please check app permissions.");
        } else if (refusal.code() == u"clipboard_unavailable") {
            failure = QStringLiteral("Clipboard is currently unavailable");
        } else {
            failure = QStringLiteral("Failed to access clipboard");
        }
    } catch (...) {
        // Anything but a PlatformException, a failed lookup in the container included, gets a
        // short toast, while the cause goes into the exception's message.
        showCopyError(QStringLiteral("Copy operation failed"));
        throw ClipboardException(QStringLiteral("Failed to copy to clipboard: ") +
                                 exceptionText(std::current_exception()));
    }
    showCopyError(failure);
    throw ClipboardException(failure);
}

// Copies one rendering; a failure of the conversion, rather than of the clipboard, gets its own toast.
void copyRendering(const UnifiedChatMessageModel& message, Rendering rendering) {
    const bool plain = rendering == Rendering::plain;
    try {
        putOnClipboard(renderMessage(message, rendering));
    } catch (const ClipboardException&) {
        // The toast was already shown by putOnClipboard; without this clause the handler below
        // would show a second one and wrap the message again.
        throw;
    } catch (...) {
        showCopyError(QStringLiteral("Failed to copy message"));
        throw ClipboardException((plain ? QStringLiteral("Failed to convert message to plain text: ")
                                        : QStringLiteral("Failed to convert message to markdown: ")) +
                                 exceptionText(std::current_exception()));
    }
    GlobalMessageService::show(MessageType::success, plain ? QStringLiteral("Message copied as text")
                                                           : QStringLiteral("Message copied as markdown"));
}

}  // namespace

// Takes the message by value so that the coroutine owns its copy. The work itself never suspends;
// a ClipboardException is kept in the task and comes out when the caller awaits it.
QCoro::Task<> ClipboardService::copyAsPlainText(UnifiedChatMessageModel message) {
    copyRendering(message, Rendering::plain);
    co_return;
}

QCoro::Task<> ClipboardService::copyAsMarkdown(UnifiedChatMessageModel message) {
    copyRendering(message, Rendering::markdown);
    co_return;
}

QString ClipboardService::convertToPlainText(const UnifiedChatMessageModel& message) {
    return renderMessage(message, Rendering::plain);
}

QString ClipboardService::convertToMarkdown(const UnifiedChatMessageModel& message) {
    return renderMessage(message, Rendering::markdown);
}

// Shows no success toast, unlike the two message copies; a caller that wants one adds it.
QCoro::Task<> ClipboardService::copyToClipboard(QString text) {
    putOnClipboard(text);
    co_return;
}
