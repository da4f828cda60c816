// The cloud error family: the user's sentence and retry verdict per kind and code, the named factories,
// the text form and value equality.

#include "core/exceptions/supabase_chat_error.h"
#include "core/exceptions/attachment_exception.h"

#include <QHash>
#include <QVariantList>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// One row of the code table: the error's kind and code go in, and the sentence for the user and
// the retry verdict are expected out.
struct ChatErrorCodeCase {
    const char* name;
    SupabaseChatError::Kind kind;
    QString code;
    QString text;
    bool recoverable;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the row type's namespace.
// A failing row is then printed by its name rather than as raw bytes.
void PrintTo(const ChatErrorCodeCase& row, std::ostream* out) {
    *out << row.name;
}

// Builds the error through the subclass that belongs to the kind. The result is held by pointer,
// not copied into the base, so the subclass object stays whole when the test calls it.
std::unique_ptr<SupabaseChatError> chatErrorOfKind(SupabaseChatError::Kind kind, const QString& code) {
    switch (kind) {
        case SupabaseChatError::Kind::storage:
            return std::make_unique<StorageError>(QStringLiteral("technical"), code);
        case SupabaseChatError::Kind::authentication:
            return std::make_unique<AuthenticationError>(QStringLiteral("technical"), code);
        case SupabaseChatError::Kind::network:
            break;
    }
    // The network case breaks out to this return, which also gives the function a result for a
    // value outside the listed kinds.
    return std::make_unique<NetworkError>(QStringLiteral("technical"), code);
}

class ChatErrorCodes : public ::testing::TestWithParam<ChatErrorCodeCase> {};

TEST_P(ChatErrorCodes, ChooseTheSentenceAndWhetherToRetry) {
    // The message is the fixed word "technical" in each row. None of the expected sentences
    // contains it, so the text shown to the user has to come from the kind and the code.
    const std::unique_ptr<SupabaseChatError> error = chatErrorOfKind(GetParam().kind, GetParam().code);
    EXPECT_EQ(error->userFriendlyMessage(), GetParam().text);
    EXPECT_EQ(error->isRecoverable(), GetParam().recoverable);
}

using Kind = SupabaseChatError::Kind;

// Seven of the 23 rows are recoverable: two storage, two authentication and three network codes.
// The verdict can't be read off the sentence: SERVER_UNAVAILABLE and CONNECTION_REFUSED both say
// to try again later, but only the first is recoverable. The last row of each kind's own group
// shows the fallback for a code without a sentence of its own. The row names become test names, so
// they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ChatErrorCodes,
    ::testing::Values(
        ChatErrorCodeCase{"storage_upload", Kind::storage, "UPLOAD_FAILED",
                          "Failed to upload file. Please try again.", true},
        ChatErrorCodeCase{"storage_download", Kind::storage, "DOWNLOAD_FAILED",
                          "Failed to download file. Please check your connection.", true},
        ChatErrorCodeCase{"storage_not_found", Kind::storage, "FILE_NOT_FOUND",
                          "File not found. It may have been deleted or moved.", false},
        ChatErrorCodeCase{"storage_too_large", Kind::storage, "FILE_TOO_LARGE",
                          "File is too large. Please choose a smaller file.", false},
        ChatErrorCodeCase{"storage_file_type", Kind::storage, "INVALID_FILE_TYPE",
                          "File type not supported. Please choose a different file.", false},
        ChatErrorCodeCase{"storage_quota", Kind::storage, "QUOTA_EXCEEDED",
                          "Storage quota exceeded. Please free up some space.", false},
        ChatErrorCodeCase{"storage_permission", Kind::storage, "PERMISSION_DENIED",
                          "Permission denied. You don't have access to this file.", false},
        ChatErrorCodeCase{"storage_other", Kind::storage, "STORAGE_ERROR",
                          "File operation failed. Please try again.", false},
        ChatErrorCodeCase{"auth_invalid_session", Kind::authentication, "INVALID_SESSION",
                          "Your session has expired. Please sign in again.", true},
        ChatErrorCodeCase{"auth_token_expired", Kind::authentication, "TOKEN_EXPIRED",
                          "Your session has expired. Please sign in again.", true},
        ChatErrorCodeCase{"auth_unauthorized", Kind::authentication, "UNAUTHORIZED",
                          "You don't have permission to access this resource.", false},
        ChatErrorCodeCase{"auth_insufficient", Kind::authentication, "INSUFFICIENT_PERMISSIONS",
                          "You don't have sufficient permissions for this action.", false},
        ChatErrorCodeCase{"auth_user_not_found", Kind::authentication, "USER_NOT_FOUND",
                          "User account not found. Please check your credentials.", false},
        ChatErrorCodeCase{"auth_other", Kind::authentication, "AUTH_ERROR",
                          "Authentication error. Please sign in again.", false},
        ChatErrorCodeCase{"auth_none", Kind::authentication, "",
                          "Authentication error. Please sign in again.", false},
        ChatErrorCodeCase{"network_timeout", Kind::network, "CONNECTION_TIMEOUT",
                          "Connection timed out. Please check your internet connection and try again.", true},
        ChatErrorCodeCase{"network_refused", Kind::network, "CONNECTION_REFUSED",
                          "Unable to connect to the server. Please try again later.", false},
        ChatErrorCodeCase{"network_offline", Kind::network, "NO_INTERNET",
                          "No internet connection. Please check your network settings.", false},
        ChatErrorCodeCase{"network_unavailable", Kind::network, "SERVER_UNAVAILABLE",
                          "Service is temporarily unavailable. Please try again later.", true},
        ChatErrorCodeCase{"network_rate_limit", Kind::network, "RATE_LIMIT_EXCEEDED",
                          "Too many requests. Please wait a moment before trying again.", true},
        ChatErrorCodeCase{"network_other", Kind::network, "NETWORK_ERROR",
                          "Network error occurred. Please check your connection and try again.", false},
        ChatErrorCodeCase{"network_none", Kind::network, "",
                          "Network error occurred. Please check your connection and try again.", false},
        // A code belongs to its kind: a storage code on a network error is just "another" code.
        ChatErrorCodeCase{"code_of_another_kind", Kind::network, "UPLOAD_FAILED",
                          "Network error occurred. Please check your connection and try again.", false}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of the factory table: a call to a named factory and every field the resulting error
// should carry.
struct ChatErrorFactoryCase {
    const char* name;
    // Returns the base type by value, so the subclass object a factory makes is cut down to its
    // base part. The fields compared in the test must therefore all live in SupabaseChatError.
    std::function<SupabaseChatError()> make;
    Kind kind;
    QString message;
    QString code;
    QVariantMap details;
    // The empty default lets rows without a file leave out both file fields and still expect them
    // to be unset.
    std::optional<QString> fileName{};
    std::optional<QString> filePath{};
};

void PrintTo(const ChatErrorFactoryCase& row, std::ostream* out) {
    *out << row.name;
}

class ChatErrorFactories : public ::testing::TestWithParam<ChatErrorFactoryCase> {};

TEST_P(ChatErrorFactories, FillMessageCodeAndDetails) {
    const ChatErrorFactoryCase& row = GetParam();
    // The factory runs inside the test body, once per row, and the error compared below is a fresh
    // one.
    const SupabaseChatError error = row.make();
    EXPECT_EQ(error.kind(), row.kind);
    EXPECT_EQ(error.message(), row.message);
    EXPECT_EQ(error.code(), row.code);
    EXPECT_EQ(error.details(), row.details);
    // A detail without a value must still be present under its key. For quota_exceeded the key
    // list is currentUsage, maxQuota, although neither holds a value.
    EXPECT_EQ(error.details().keys(), row.details.keys());
    EXPECT_EQ(error.fileName(), row.fileName);
    EXPECT_EQ(error.filePath(), row.filePath);
    // None of the factories in the table takes a cause, so none may report one.
    EXPECT_FALSE(error.originalError());
}

// A default-made QVariant is invalid. Rows use it for details the caller did not supply, which is
// different from leaving the key out.
const QVariant kUnsetDetail;

// Factories with an optional argument appear both with and without it, because the message
// changes: "Unauthorized access" becomes "Unauthorized access to chat 7". For a missing file the
// name and path go into their own fields and the details stay empty, while a resource or operation
// is kept as a detail.
INSTANTIATE_TEST_SUITE_P(
    Table, ChatErrorFactories,
    ::testing::Values(
        ChatErrorFactoryCase{"quota_exceeded",
                             [] { return StorageError::quotaExceeded(); },
                             Kind::storage,
                             "Storage quota exceeded",
                             "QUOTA_EXCEEDED",
                             {{"currentUsage", kUnsetDetail}, {"maxQuota", kUnsetDetail}}},
        ChatErrorFactoryCase{"permission_denied",
                             [] { return StorageError::permissionDenied(); },
                             Kind::storage,
                             "Permission denied",
                             "PERMISSION_DENIED",
                             {{"operation", kUnsetDetail}}},
        ChatErrorFactoryCase{"file_not_found_without_path",
                             [] { return StorageError::fileNotFound(QStringLiteral("notes.txt")); },
                             Kind::storage,
                             "File \"notes.txt\" not found",
                             "FILE_NOT_FOUND",
                             {},
                             QStringLiteral("notes.txt"),
                             std::nullopt},
        ChatErrorFactoryCase{"file_not_found_with_path",
                             [] {
                                 // The path shows up twice in the result: after " at " in the
                                 // message, and on its own as the file path.
                                 return StorageError::fileNotFound(
                                     QStringLiteral("notes.txt"),
                                     QStringLiteral("u1/attachments/1_notes.txt"));
                             },
                             Kind::storage,
                             "File \"notes.txt\" not found at u1/attachments/1_notes.txt",
                             "FILE_NOT_FOUND",
                             {},
                             QStringLiteral("notes.txt"),
                             QStringLiteral("u1/attachments/1_notes.txt")},
        ChatErrorFactoryCase{"connection_timeout",
                             [] { return NetworkError::connectionTimeout(QStringLiteral("upload")); },
                             Kind::network,
                             "Connection timeout during upload",
                             "CONNECTION_TIMEOUT",
                             {{"timeout", kUnsetDetail}, {"operation", QStringLiteral("upload")}}},
        ChatErrorFactoryCase{
            "insufficient_permissions_for_resource",
            [] { return AuthenticationError::insufficientPermissions(QStringLiteral("chat_sessions")); },
            Kind::authentication,
            "Insufficient permissions for chat_sessions",
            "INSUFFICIENT_PERMISSIONS",
            {{"requiredPermission", kUnsetDetail}, {"resource", QStringLiteral("chat_sessions")}}},
        ChatErrorFactoryCase{"insufficient_permissions",
                             [] { return AuthenticationError::insufficientPermissions(); },
                             Kind::authentication,
                             "Insufficient permissions",
                             "INSUFFICIENT_PERMISSIONS",
                             {{"requiredPermission", kUnsetDetail}, {"resource", kUnsetDetail}}},
        ChatErrorFactoryCase{"unauthorized_to_resource",
                             [] { return AuthenticationError::unauthorized(QStringLiteral("chat 7")); },
                             Kind::authentication,
                             "Unauthorized access to chat 7",
                             "UNAUTHORIZED",
                             {{"resource", QStringLiteral("chat 7")}}},
        ChatErrorFactoryCase{"unauthorized",
                             [] { return AuthenticationError::unauthorized(); },
                             Kind::authentication,
                             "Unauthorized access",
                             "UNAUTHORIZED",
                             {{"resource", kUnsetDetail}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChatErrorText, StorageAlwaysShowsItsCodeOthersOnlyWhenTheyHaveOne) {
    // No code was given, so the parenthesised part is left out altogether.
    EXPECT_EQ(NetworkError(QStringLiteral("offline")).toString(),
              QStringLiteral("SupabaseChatError: offline"));
    EXPECT_EQ(AuthenticationError(QStringLiteral("expired"), QStringLiteral("TOKEN_EXPIRED")).toString(),
              QStringLiteral("SupabaseChatError: expired (Code: TOKEN_EXPIRED)"));
    EXPECT_EQ(StorageError::fileNotFound(QStringLiteral("a.png")).toString(),
              QStringLiteral("SupabaseChatError: File \"a.png\" not found (Code: FILE_NOT_FOUND)"));
    // For storage errors the code part is printed even when there is nothing to put in it, which
    // gives "(Code: )" with a space before the bracket.
    EXPECT_EQ(StorageError(QStringLiteral("odd"), QString()).toString(),
              QStringLiteral("SupabaseChatError: odd (Code: )"));
    // Kept in a named variable so that the error outlives the pointer that what() returns.
    const StorageError thrown = StorageError::quotaExceeded();
    EXPECT_STREQ(thrown.what(), "SupabaseChatError: Storage quota exceeded (Code: QUOTA_EXCEEDED)");
}

TEST(ChatErrorEquality, ComparesDetailsAndCausesByContent) {
    // Fixes the message and code, so two errors built here can differ only in the nested detail or
    // in the cause.
    const auto detailed = [](QVariant nested, std::exception_ptr cause) {
        return NetworkError(QStringLiteral("m"), QStringLiteral("C"), std::move(cause),
                            QVariantMap{{QStringLiteral("nested"), nested}});
    };
    const QVariant nestedA = QVariantMap{{QStringLiteral("list"), QVariantList{1, QStringLiteral("two")}}};
    // Same content as nestedA but built separately, which makes the comparison go through the map
    // and the list inside it.
    const QVariant nestedB = QVariantMap{{QStringLiteral("list"), QVariantList{1, QStringLiteral("two")}}};
    const QVariant nestedOther =
        QVariantMap{{QStringLiteral("list"), QVariantList{1, QStringLiteral("three")}}};
    // Each call creates a new exception object. Two exception_ptr values compare equal only when
    // they refer to the same object, so the errors can be equal only if their causes are compared
    // by what they hold.
    const auto timeout = [] { return std::make_exception_ptr(std::runtime_error("timed out")); };

    EXPECT_EQ(detailed(nestedA, timeout()), detailed(nestedB, timeout()));
    // Equal errors must hash alike, or a QSet or QHash would fail to find one by the other. The
    // hash therefore can't depend on the identity of the cause.
    EXPECT_EQ(qHash(detailed(nestedA, timeout())), qHash(detailed(nestedB, timeout())));
    EXPECT_FALSE(detailed(nestedA, timeout()) == detailed(nestedOther, timeout()));
    // A cause on one side only is a difference, and comparing with a null cause must not try to
    // rethrow it.
    EXPECT_FALSE(detailed(nestedA, timeout()) == detailed(nestedA, nullptr));
    EXPECT_FALSE(detailed(nestedA, timeout()) ==
                 detailed(nestedA, std::make_exception_ptr(std::logic_error("timed out"))))
        << "causes of different types differ even with one text";
    // Here the type of the cause matches and only its text differs, the reverse of the case above.
    EXPECT_FALSE(detailed(nestedA, timeout()) ==
                 detailed(nestedA, std::make_exception_ptr(std::runtime_error("refused"))));

    // Makes a cause of the attachment error family, to show that comparison by content also covers
    // causes outside the standard exception types.
    const auto attachmentCause = [] {
        return std::make_exception_ptr(
            AttachmentException::invalidMetadata(QStringLiteral("a"), QStringLiteral("r")));
    };
    EXPECT_EQ(
        StorageError(QStringLiteral("m"), QStringLiteral("C"), std::nullopt, std::nullopt, attachmentCause()),
        StorageError(QStringLiteral("m"), QStringLiteral("C"), std::nullopt, std::nullopt,
                     attachmentCause()));
    // Makes a chat error that serves as the cause of another chat error, so comparing the outer
    // pair has to compare the inner pair too.
    const auto chatCause = [](const QString& resource) {
        return std::make_exception_ptr(AuthenticationError::unauthorized(resource));
    };
    EXPECT_EQ(NetworkError(QStringLiteral("m"), {}, chatCause(QStringLiteral("x"))),
              NetworkError(QStringLiteral("m"), {}, chatCause(QStringLiteral("x"))));
    // The inner errors share kind and code and differ only through the resource, x against y.
    EXPECT_FALSE(NetworkError(QStringLiteral("m"), {}, chatCause(QStringLiteral("x"))) ==
                 NetworkError(QStringLiteral("m"), {}, chatCause(QStringLiteral("y"))));
}

TEST(ChatErrorEquality, KindAndFileFactsCount) {
    // Message and code are the same on both sides, which leaves the kind as the only difference.
    EXPECT_FALSE(NetworkError(QStringLiteral("m"), QStringLiteral("C")) ==
                 AuthenticationError(QStringLiteral("m"), QStringLiteral("C")));
    // The right side repeats the exact message and code that the factory produces, but carries no
    // file name.
    EXPECT_FALSE(StorageError::fileNotFound(QStringLiteral("a")) ==
                 StorageError(QStringLiteral("File \"a\" not found"), QStringLiteral("FILE_NOT_FOUND")))
        << "the file name is a field of its own";
    EXPECT_EQ(StorageError::fileNotFound(QStringLiteral("a"), QStringLiteral("p")),
              StorageError::fileNotFound(QStringLiteral("a"), QStringLiteral("p")));
    // Collects raw hash values rather than errors. A set of errors would keep three unequal
    // entries even if their hashes collided, whereas here a collision lowers the count.
    QSet<size_t> hashes;
    // The list needs a single element type, so each error is copied into the base. The kind must
    // survive that copy for the hashes to differ.
    for (const SupabaseChatError& error :
         {SupabaseChatError(NetworkError(QStringLiteral("m"), QStringLiteral("C"))),
          SupabaseChatError(AuthenticationError(QStringLiteral("m"), QStringLiteral("C"))),
          SupabaseChatError(StorageError(QStringLiteral("m"), QStringLiteral("C")))}) {
        hashes.insert(qHash(error));
    }
    EXPECT_EQ(hashes.size(), 3) << "the kind is part of the hash";
}

}  // namespace
