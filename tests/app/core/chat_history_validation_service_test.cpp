/*
 * Builds chats on both sides of the validation limits and compares the complete error and warning
 * lists that ChatHistoryValidationService returns for a save. A case supplies a function that
 * makes the chat from the fixture's clock, together with the exact texts expected. Helper
 * functions assemble chats of a chosen estimated size from cloud attachments, so no large files
 * are needed.
 */
#include "core/services/chat_history/chat_history_validation_service.h"

#include "app/core/chat_history_samples.h"
#include "support/fake_clock.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kManyMessagesWarning =
    QStringLiteral("Chat history has more than 10,000 messages, which may impact performance");
const QString kLargeChatWarning =
    QStringLiteral("Chat history size exceeds 100MB, which may impact performance");

// Cloud attachments count as reachable without a file, so only the size rules speak.
AttachmentModel cloudAttachment(qint64 size, const Clock& clock) {
    AttachmentModel attachment =
        AttachmentModel::fromFile(QStringLiteral("big.bin"), QStringLiteral("/nowhere/big.bin"), size,
                                  QStringLiteral("application/octet-stream"), {}, clock);
    // Switching to cloud storage after construction matters here: as a local attachment, the path
    // that does not exist would add a warning to the size cases.
    attachment.storageType = AttachmentStorageType::cloud;
    attachment.cloudUrl = QStringLiteral("https://files.invalid/big.bin");
    return attachment;
}

// One chat named "ab" (8 estimated bytes) whose single message "hi" (8 bytes) carries attachments adding up
// to `totalSize` - 16 bytes, none above the 50 MB attachment limit.
ChatHistory chatOfEstimatedSize(qint64 totalSize, const Clock& clock) {
    ChatHistory chat = sampleChatHistory(QStringLiteral("sized"), QStringLiteral("ab"), 0, clock);
    QList<AttachmentModel> attachments;
    // Fills the remaining size in pieces of at most 50 MB. For 104,857,600 bytes, 104,857,584 are
    // left after the two texts, giving one attachment of 52,428,800 bytes and one of 52,428,784.
    // One byte more goes into the second piece, which still stays under the limit for a single
    // attachment.
    for (qint64 left = totalSize - 16; left > 0;) {
        const qint64 size = std::min<qint64>(left, 50LL * 1024 * 1024);
        attachments.append(cloudAttachment(size, clock));
        left -= size;
    }
    chat.messages = {
        UnifiedChatMessageModel::fromUser(QStringLiteral("hi"), attachments, std::nullopt, clock)};
    return chat;
}

struct ValidationCase {
    const char* name;
    // A function and not a finished chat, because the cases are created before the fixture and its
    // clock exist.
    std::function<ChatHistory(const Clock&)> chat;
    QStringList errors;
    QStringList warnings;
};

class ChatHistoryValidationCases : public ::testing::TestWithParam<ValidationCase> {
protected:
    FakeClock m_clock;
};

TEST_P(ChatHistoryValidationCases, GivesTheExpectedErrorsAndWarnings) {
    const ChatHistory chat = GetParam().chat(m_clock);
    const ValidationResult result = QCoro::waitFor(ChatHistoryValidationService().validateForSave(chat));
    // The lists are compared whole and in order, so an additional message fails the case just as a
    // missing one does.
    EXPECT_EQ(result.errors, GetParam().errors);
    EXPECT_EQ(result.warnings, GetParam().warnings);
}

// The limits themselves are still allowed: 10,000 messages and 104,857,600 bytes (100 x 1024 x
// 1024) give no warning, and one more of either does. An empty name breaks two rules and gives two
// errors, while a blank id gives one. Warnings come without errors, so a large chat can still be
// saved.
INSTANTIATE_TEST_SUITE_P(
    ChatHistoryValidation, ChatHistoryValidationCases,
    ::testing::Values(
        ValidationCase{"ten_thousand_messages",
                       [](const Clock& clock) {
                           return sampleChatHistory(QStringLiteral("c"), QStringLiteral("n"), 10000, clock);
                       },
                       {},
                       {}},
        ValidationCase{"one_message_more",
                       [](const Clock& clock) {
                           return sampleChatHistory(QStringLiteral("c"), QStringLiteral("n"), 10001, clock);
                       },
                       {},
                       {kManyMessagesWarning}},
        ValidationCase{"exactly_one_hundred_megabytes",
                       [](const Clock& clock) { return chatOfEstimatedSize(104'857'600, clock); },
                       {},
                       {}},
        ValidationCase{"one_byte_more",
                       [](const Clock& clock) { return chatOfEstimatedSize(104'857'601, clock); },
                       {},
                       {kLargeChatWarning}},
        ValidationCase{
            "empty_name",
            [](const Clock& clock) { return sampleChatHistory(QStringLiteral("c"), QString(), 1, clock); },
            {QStringLiteral("Chat name cannot be empty"),
             QStringLiteral("Chat name cannot be empty or whitespace only")},
            {}},
        ValidationCase{"blank_id",
                       [](const Clock& clock) {
                           return sampleChatHistory(QStringLiteral(" \t"), QStringLiteral("n"), 1, clock);
                       },
                       {QStringLiteral("Chat ID cannot be empty or whitespace only")},
                       {}},
        ValidationCase{
            "unreachable_attachments_and_an_invalid_message",
            [](const Clock& clock) {
                ChatHistory chat = sampleChatHistory(QStringLiteral("c"), QStringLiteral("n"), 2, clock);
                // Two missing files are summed up in one warning with a count. The flag is set by
                // hand below because the attachments are assigned after the message was built.
                chat.messages[0].attachments = {
                    sampleLocalAttachment(QStringLiteral("/nowhere/a.txt"), false, clock),
                    sampleLocalAttachment(QStringLiteral("/nowhere/b.txt"), false, clock)};
                chat.messages[0].hasAttachments = true;
                // Emptying the second message gives an error that names it by its zero-based
                // index, hence "Message 1".
                chat.messages[1].content.clear();
                return chat;
            },
            {QStringLiteral("Message 1 is invalid: Message content cannot be empty for non-image messages")},
            {QStringLiteral("2 attachment(s) are not accessible")}}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) { return std::string(info.param.name); });

}  // namespace
