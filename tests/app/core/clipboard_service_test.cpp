/*
 * Checks how chat messages are turned into plain text and Markdown, and how the result is copied.
 * Two parameterised suites call the converters directly and compare complete output strings, one
 * over the kinds of message and one over the rules that strip Markdown marks. The remaining tests
 * run the copy tasks inside a widget harness, then read back the system clipboard and the toasts
 * on screen. For failures, a clipboard writer that throws is registered in the service locator
 * before the copy starts, and the test checks both the toast and the exception that reaches the
 * caller.
 */
#include "core/services/clipboard/clipboard_service.h"

#include "core/di/service_locator.h"
#include "core/services/clipboard/clipboard_exception.h"
#include "core/services/clipboard/clipboard_writer.h"
#include "data/models/unified_chat_message_model.h"
#include "engine/platform_exception.h"
#include "shared/services/global_message_service.h"

#include "app/shared/kit_harness.h"
#include "app/shared/toast_texts.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/task_outcome.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// An empty address is a valid input here: it stands for a picture that can be counted but not
// linked.
OpenRouterImageContentModel imagePart(const QString& url) {
    OpenRouterImageContentModel part;
    part.imageUrl.url = url;
    return part;
}

// Empty arguments are deliberate inputs too: the tables expect a nameless call to print as
// "Unknown Function" and blank arguments as {}.
OpenRouterToolCallModel toolCall(const QString& name, const QString& arguments) {
    OpenRouterToolCallModel call;
    call.id = QStringLiteral("call-") + name;
    call.type = QStringLiteral("function");
    call.function.name = name;
    call.function.arguments = arguments;
    return call;
}

// An attachment kept only in the cloud, so its display address does not depend on local files.
AttachmentModel cloudFile(const QString& name, const QString& mimeType, qint64 size, const QString& url) {
    AttachmentModel attachment;
    attachment.id = name;
    attachment.name = name;
    attachment.size = size;
    attachment.mimeType = mimeType;
    // The type comes from the model's own MIME rule rather than from the caller, so the split
    // between pictures and other files in the expected texts follows that rule.
    attachment.type = AttachmentModel::determineAttachmentType(mimeType);
    attachment.storageType = AttachmentStorageType::cloud;
    // With an empty address cloudUrl is left untouched instead of being set to an empty string,
    // which is how the "URL not available" cases are built.
    if (!url.isEmpty()) {
        attachment.cloudUrl = url;
    }
    return attachment;
}

// Sets only the id, kind and content. Pictures, tool calls, attachments and the hasAttachments
// flag keep the model's defaults, so a case has to set whatever else it relies on.
UnifiedChatMessageModel messageOf(MessageContentType type, const QString& content) {
    UnifiedChatMessageModel message;
    message.id = QStringLiteral("m1");
    message.contentType = type;
    message.content = content;
    return message;
}

// One message with both expected renderings. The message is a function, so it is built inside the
// running test rather than while the table is being set up. The name becomes part of the test's
// name, so it must be unique in its table and use only letters, digits and underscores.
struct RenderingCase {
    const char* name;
    std::function<UnifiedChatMessageModel()> message;
    const char* plain;
    const char* markdown;
};

class ClipboardRenderings : public ::testing::TestWithParam<RenderingCase> {};

// Compares whole strings, so a changed blank line or a trailing newline fails the case as surely
// as a wrong word.
TEST_P(ClipboardRenderings, WriteTheExactTexts) {
    const UnifiedChatMessageModel message = GetParam().message();
    EXPECT_EQ(ClipboardService::convertToPlainText(message).toStdString(), GetParam().plain);
    EXPECT_EQ(ClipboardService::convertToMarkdown(message).toStdString(), GetParam().markdown);
}

// The expected Markdown below spells these addresses out again, so a change here must be repeated
// there.
const QString kCat = QStringLiteral("https://cdn.example/cat.png");
const QString kReport = QStringLiteral("https://cdn.example/report.pdf");

// Where there is nothing to show, the plain text is a bracketed placeholder and the Markdown is
// usually the same placeholder in italics. Empty content and content made only of white space are
// told apart: the first gives "[Empty message]", the second "[No content available]".
INSTANTIATE_TEST_SUITE_P(
    Messages, ClipboardRenderings,
    ::testing::Values(
        RenderingCase{"bold_text",
                      [] { return messageOf(MessageContentType::text, QStringLiteral("Hello **world**")); },
                      "Hello world", "Hello **world**"},
        RenderingCase{"empty_text", [] { return messageOf(MessageContentType::text, QString()); },
                      "[Empty message]", "*[Empty message]*"},
        RenderingCase{"white_space_only",
                      [] { return messageOf(MessageContentType::text, QStringLiteral("   \n\t ")); },
                      "[No content available]", "*[No content available]*"},
        RenderingCase{
            "image_parts",
            [] {
                // The content must not show up in either output, since an image message is
                // rendered from its pictures alone. The picture without an address still takes
                // number 2 in plain text, while Markdown replaces it with a note.
                UnifiedChatMessageModel m = messageOf(MessageContentType::image, QStringLiteral("ignored"));
                m.images = QList{imagePart(kCat), imagePart(QString())};
                return m;
            },
            "[Image 1]\n[Image 2]", "![Image](https://cdn.example/cat.png)\n*[Image URL not available]*"},
        RenderingCase{"image_without_pictures",
                      [] { return messageOf(MessageContentType::image, QStringLiteral("ignored")); },
                      "[Image content not available]", "*[Image content not available]*"},
        RenderingCase{"image_attachments",
                      [] {
                          // With no image parts, the image message is rendered from its
                          // attachments. The nameless one reads "Unknown" in plain text but
                          // "Image" in Markdown, so the two fallbacks differ.
                          UnifiedChatMessageModel m = messageOf(MessageContentType::image, QString());
                          m.hasAttachments = true;
                          m.attachments = {
                              cloudFile(QStringLiteral("cat.png"), QStringLiteral("image/png"), 10, kCat),
                              cloudFile(QString(), QStringLiteral("image/png"), 10, QString())};
                          return m;
                      },
                      "[Image: cat.png]\n[Image: Unknown]",
                      "![cat.png](https://cdn.example/cat.png)\n*[Image: Image - URL not available]*"},
        RenderingCase{
            "mixed_text_and_two_images",
            [] {
                // A blank line separates the text from the pictures, and a single newline
                // separates the pictures. The same address is used twice to show that duplicates
                // are not merged.
                UnifiedChatMessageModel m =
                    messageOf(MessageContentType::mixed, QStringLiteral("Look at **these**"));
                m.images = QList{imagePart(kCat), imagePart(kCat)};
                return m;
            },
            "Look at these\n\n[Image 1]\n[Image 2]",
            "Look at "
            "**these**\n\n![Image](https://cdn.example/cat.png)\n![Image](https://cdn.example/cat.png)"},
        RenderingCase{"mixed_empty", [] { return messageOf(MessageContentType::mixed, QString()); },
                      "[Mixed content not available]", "*[Mixed content not available]*"},
        RenderingCase{"tool_calls",
                      [] {
                          // The second call is blank throughout and still gets its own entry, so
                          // an incomplete call is not dropped.
                          UnifiedChatMessageModel m =
                              messageOf(MessageContentType::toolCall, QStringLiteral("ignored"));
                          m.toolCalls = QList{
                              toolCall(QStringLiteral("get_weather"), QStringLiteral("{\"city\": \"Oslo\"}")),
                              toolCall(QString(), QString())};
                          return m;
                      },
                      "Tool Calls:\n\nFunction: get_weather\nArguments: {\"city\": \"Oslo\"}\n\n"
                      "Function: Unknown Function\nArguments: {}",
                      "**Tool Calls:**\n\n### get_weather\n\n```json\n{\"city\": \"Oslo\"}\n```\n\n"
                      "### Unknown Function\n\n```json\n{}\n```"},
        RenderingCase{"tool_call_without_calls",
                      [] { return messageOf(MessageContentType::toolCall, QStringLiteral("ignored")); },
                      "[Tool call content not available]", "*[Tool call content not available]*"},
        RenderingCase{"tool_response",
                      [] { return messageOf(MessageContentType::toolResponse, QStringLiteral("**done**")); },
                      "Tool Response:\n\ndone", "**Tool Response:**\n\n```\n**done**\n```"},
        RenderingCase{"tool_response_empty",
                      [] { return messageOf(MessageContentType::toolResponse, QString()); },
                      "Tool Response:\n\n[No response content]",
                      "**Tool Response:**\n\n```\n[No response content]\n```"},
        RenderingCase{"text_with_image_and_files",
                      [] {
                          // The picture is left out of the attachment list in both renderings;
                          // only the other two files appear. Plain text shows sizes, 1536 / 1024 =
                          // 1.5 KB and 0 B for an empty file, while Markdown shows a link or a
                          // note that there is none.
                          UnifiedChatMessageModel m =
                              messageOf(MessageContentType::text, QStringLiteral("See _files_"));
                          m.hasAttachments = true;
                          m.attachments = {
                              cloudFile(QStringLiteral("cat.png"), QStringLiteral("image/png"), 10, kCat),
                              cloudFile(QStringLiteral("report.pdf"), QStringLiteral("application/pdf"), 1536,
                                        kReport),
                              cloudFile(QString(), QStringLiteral("text/plain"), 0, QString())};
                          return m;
                      },
                      "See files\n\nAttachments:\n- report.pdf (1.5 KB)\n- Unknown File (0 B)",
                      "See _files_\n\n**Attachments:**\n\n- [report.pdf](https://cdn.example/report.pdf)\n"
                      "- Unknown File *(URL not available)*"},
        RenderingCase{"files_not_announced",
                      [] {
                          // hasAttachments is left unset although the list holds a file. The flag
                          // decides, so no attachment section is written.
                          UnifiedChatMessageModel m =
                              messageOf(MessageContentType::text, QStringLiteral("Plain"));
                          m.attachments = {cloudFile(QStringLiteral("report.pdf"),
                                                     QStringLiteral("application/pdf"), 1536, kReport)};
                          return m;
                      },
                      "Plain", "Plain"},
        RenderingCase{
            "files_alone",
            [] {
                // A placeholder for the main content does not suppress the attachment section. The
                // size is 3 * 1024 * 1024 bytes, shown with one decimal as 3.0 MB.
                UnifiedChatMessageModel m = messageOf(MessageContentType::toolCall, QString());
                // An assigned but empty list must give the same placeholder as the earlier case
                // that never touches toolCalls.
                m.toolCalls = QList<OpenRouterToolCallModel>();
                m.hasAttachments = true;
                m.attachments = {cloudFile(QStringLiteral("notes.txt"), QStringLiteral("text/plain"),
                                           3 * 1024 * 1024, QString())};
                return m;
            },
            "[Tool call content not available]\n\nAttachments:\n- notes.txt (3.0 MB)",
            "*[Tool call content not available]*\n\n**Attachments:**\n\n- notes.txt *(URL not available)*"}),
    [](const ::testing::TestParamInfo<RenderingCase>& info) { return std::string(info.param.name); });

struct StripperCase {
    const char* name;
    const char* input;
    const char* plain;
};

class MarkdownStripper : public ::testing::TestWithParam<StripperCase> {};

// The stripping rules are reached through a text message, so the result also includes whatever the
// converter does around them, such as trimming the ends.
TEST_P(MarkdownStripper, LeavesThePlainText) {
    const QString input = QString::fromUtf8(GetParam().input);
    const UnifiedChatMessageModel message = messageOf(MessageContentType::text, input);
    EXPECT_EQ(ClipboardService::convertToPlainText(message).toStdString(), GetParam().plain);
    // No input in the table has outer white space, so here the Markdown must equal the input
    // exactly; the trim matters once such a case is added.
    EXPECT_EQ(ClipboardService::convertToMarkdown(message), input.trimmed()) << "Markdown keeps the marks";
}

// Several results depend on the order of the rules. Emphasis goes before code fences: in
// "pick_one" the underscore pairs with the one in "a_b" inside the fence, giving "pickone"; had
// the fence been replaced first, a lone underscore would have stayed. Star bullets are likewise
// taken as an italic pair, so "* one\n* two" becomes " one\n two" and loses only its first space
// to trimming. A bullet's leading white space includes newlines, which is why "a\n\n- b" loses its
// blank line. A lone "***" is kept, though the same line between texts is removed.
INSTANTIATE_TEST_SUITE_P(
    Rules, MarkdownStripper,
    ::testing::Values(
        StripperCase{"headings", "# Title\n###### Small\n####### seven", "Title\nSmall\n####### seven"},
        StripperCase{"asterisk_rule_line", "above\n***\nbelow", "above\n\nbelow"},
        StripperCase{"bold_and_italics", "**bold** and *italic*", "bold and italic"},
        StripperCase{"underscore_emphasis", "__bold__ and _italic_", "bold and italic"},
        StripperCase{"snake_case_counts_as_emphasis", "call my_var_name now", "call myvarname now"},
        StripperCase{"fenced_code_block", "Before\n```\nplain words\n```\nAfter",
                     "Before\n[Code Block]\nAfter"},
        StripperCase{"underscores_pair_across_a_fence", "pick_one ```\nx = a_b\n```", "pickone [Code Block]"},
        StripperCase{"asterisks_pair_across_a_fence", "2*3 ```\n*p\n```", "23 [Code Block]"},
        StripperCase{"inline_code", "run `make` now", "run make now"},
        StripperCase{"image_reference", "see ![a cat](https://x/cat.png) here", "see [Image: a cat] here"},
        StripperCase{"link_keeps_its_text", "read [the docs](https://x/docs)", "read the docs"},
        StripperCase{"quote_marks", "> quoted\n>tight", "quoted\ntight"},
        StripperCase{"hyphen_rule_line", "above\n---\nbelow", "above\n\nbelow"},
        StripperCase{"bullets", "- one\n  + two\n-three", "one\ntwo\n-three"},
        StripperCase{"star_bullets_pair_as_italics_first", "* one\n* two", "one\n two"},
        StripperCase{"bullet_space_crosses_a_blank_line", "a\n\n- b", "a\nb"},
        StripperCase{"numbered_list", "1. first\n10. tenth\n3.no", "first\ntenth\n3.no"},
        StripperCase{"four_blank_lines_become_one", "a\n\n\n\n\nb", "a\n\nb"},
        StripperCase{"only_marks_are_kept", "***", "***"}),
    [](const ::testing::TestParamInfo<StripperCase>& info) { return std::string(info.param.name); });

// Refuses every copy the way a platform clipboard can.
class RefusingClipboard final : public ClipboardWriter {
public:
    // The callable is expected to throw; if it returned normally, the copy would look successful.
    explicit RefusingClipboard(std::function<void()> refuse) : m_refuse(std::move(refuse)) {}
    void setText(const QString&) override { m_refuse(); }

private:
    std::function<void()> m_refuse;
};

// Gives each test a shown window with a toast host. The navigator is set before any copy runs,
// because the tests read the service's messages from this host.
class ClipboardCopyTest : public ::testing::Test {
protected:
    ClipboardCopyTest() {
        host = new ToastHost(harness.root.get(), clock);
        GlobalMessageService::setNavigator(harness.root.get());
        harness.root->show();
    }
    // This body runs before the members are destroyed, so the global navigator is cleared while
    // the root still exists. Resetting the locator drops any writer a test registered, which would
    // otherwise leak into the next test.
    ~ClipboardCopyTest() override {
        GlobalMessageService::setNavigator(nullptr);
        serviceLocator().reset();
    }

    QStringList toasts() const { return toastTexts(*host); }

    // Declared before the harness so that it is destroyed after it; the toast host is handed this
    // clock.
    FakeClock clock;
    KitHarness harness{{700, 400}};
    ToastHost* host = nullptr;
};

// Each copy is awaited to its end before the clipboard is read. The second copy also shows that
// the clipboard is overwritten rather than added to.
TEST_F(ClipboardCopyTest, BothRenderingsReachTheSystemClipboard) {
    UnifiedChatMessageModel message =
        messageOf(MessageContentType::text, QStringLiteral("# Plan\n**Ship** it"));
    awaitTask(ClipboardService::copyAsPlainText(message));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Plan\nShip it"));
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("MessageType.success: Message copied as text")});

    awaitTask(ClipboardService::copyAsMarkdown(message));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("# Plan\n**Ship** it"));
    // The first toast was neither dismissed nor given time to expire, so a list with one entry
    // shows that the newer message replaced it.
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("MessageType.success: Message copied as markdown")});
}

TEST_F(ClipboardCopyTest, AnEmptyTextIsOnlyWarnedAbout) {
    // A known text is put in first, so that an untouched clipboard can be told from one
    // overwritten with nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    awaitTask(ClipboardService::copyToClipboard(QString()));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("MessageType.warning: No content to copy")});
}

// The toast and the exception message are separate fields because they can differ: an unexpected
// failure shows the user a general sentence and keeps the detail for the caller.
struct RefusalCase {
    const char* name;
    std::function<void()> refuse;
    const char* toast;
    const char* exceptionMessage;
};

// Adds only the parameter interface, because the fixture already derives from ::testing::Test;
// TestWithParam would bring in a second Test base.
class ClipboardRefusals : public ClipboardCopyTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ClipboardRefusals, ShowOneErrorToastAndRaise) {
    // Must be registered before the first copy so that the service finds this writer. The factory
    // holds its own copy of the callable, so it can run later without reaching for the test
    // parameter.
    serviceLocator().registerLazySingleton<ClipboardWriter>(
        [refuse = GetParam().refuse] { return std::make_shared<RefusingClipboard>(refuse); });
    const UnifiedChatMessageModel message = messageOf(MessageContentType::text, QStringLiteral("Hello"));
    for (const bool markdown : {false, true}) {
        const std::exception_ptr failure = failureOf(markdown ? ClipboardService::copyAsMarkdown(message)
                                                              : ClipboardService::copyAsPlainText(message));
        // Has to stop the test here: rethrowing a null exception_ptr is undefined behaviour, and
        // null means that the copy did not fail.
        ASSERT_TRUE(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const ClipboardException& error) {
            EXPECT_EQ(error.message().toStdString(), GetParam().exceptionMessage);
            EXPECT_EQ(error.toString(), QStringLiteral("ClipboardException: ") + error.message());
        } catch (...) {
            ADD_FAILURE() << "not a ClipboardException";
        }
        // Comparing the whole list rules out a second toast as well as a wrong one.
        EXPECT_EQ(toasts(),
                  QStringList{QStringLiteral("MessageType.error: ") + QString::fromUtf8(GetParam().toast)})
            << "no success toast after a refusal";
        // Both passes expect the same toast. Without clearing it, the one left from the plain text
        // pass could satisfy the check for Markdown even if that pass showed nothing.
        host->dismissAll();
    }
}

// Two platform codes have their own sentence, and another code such as "busy" falls back to the
// general access message. An exception of a different type takes a separate path: its what() text
// is appended to the exception message, "Failed to copy to clipboard: display gone", but stays out
// of the toast.
INSTANTIATE_TEST_SUITE_P(
    Codes, ClipboardRefusals,
    ::testing::Values(RefusalCase{"access_denied",
                                  [] { throw PlatformException(QStringLiteral("clipboard_access_denied")); },
                                  "Clipboard access denied. Please check app permissions.",
                                  "Clipboard access denied. Please check app permissions."},
                      RefusalCase{"unavailable",
                                  [] { throw PlatformException(QStringLiteral("clipboard_unavailable")); },
                                  "Clipboard is currently unavailable", "Clipboard is currently unavailable"},
                      RefusalCase{"other_code", [] { throw PlatformException(QStringLiteral("busy")); },
                                  "Failed to access clipboard", "Failed to access clipboard"},
                      RefusalCase{"other_failure", [] { throw std::runtime_error("display gone"); },
                                  "Copy operation failed", "Failed to copy to clipboard: display gone"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
