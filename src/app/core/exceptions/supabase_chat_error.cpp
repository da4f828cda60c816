/*
 * Derives what a cloud failure means to the app from its kind and code: the sentence for the user,
 * whether a retry can help, and the text form. The tables hold the sentences by code, one table
 * for a kind, and userFriendlyMessage() looks them up with a general sentence as fallback. A new
 * code therefore needs an entry in the table of its kind and, if a retry can help, a place in
 * isRecoverable(). Equality also looks into the causes, which have to be rethrown to learn their
 * type. The factories at the end pair fixed codes with their messages and details.
 */
#include "core/exceptions/supabase_chat_error.h"

#include "core/exceptions/attachment_exception.h"
#include "core/helpers/exception_text.h"

#include <QHash>

#include <cstring>
#include <typeinfo>

namespace {

using Texts = QHash<QString, QString>;

constexpr char kUnknownErrorCode[] = "UNKNOWN_ERROR";

// Built on the first call and shared afterwards; the language makes that first initialisation
// thread-safe. A code without an entry gets the caller's fallback sentence.
const Texts& storageTexts() {
    static const Texts texts{
        {QStringLiteral("UPLOAD_FAILED"), QStringLiteral("Failed to upload file. Please try again.")},
        {QStringLiteral("DOWNLOAD_FAILED"),
         QStringLiteral("Failed to download file. Please check your connection.")},
        {QStringLiteral("FILE_NOT_FOUND"),
         QStringLiteral("File not found. It may have been deleted or moved.")},
        {QStringLiteral("FILE_TOO_LARGE"),
         QStringLiteral("File is too large. Please choose a smaller file.")},
        {QStringLiteral("INVALID_FILE_TYPE"),
         QStringLiteral("File type not supported. Please choose a different file.")},
        {QStringLiteral("QUOTA_EXCEEDED"),
         QStringLiteral("Storage quota exceeded. Please free up some space.")},
        {QStringLiteral("PERMISSION_DENIED"),
         QStringLiteral("Permission denied. You don't have access to this file.")},
    };
    return texts;
}

// INVALID_SESSION and TOKEN_EXPIRED share one sentence on purpose of meaning: both ask for a new
// sign-in, and both count as recoverable in isRecoverable().
const Texts& authenticationTexts() {
    static const Texts texts{
        {QStringLiteral("INVALID_SESSION"),
         QStringLiteral("Your session has expired. Please sign in again.")},
        {QStringLiteral("TOKEN_EXPIRED"), QStringLiteral("Your session has expired. Please sign in again.")},
        {QStringLiteral("UNAUTHORIZED"),
         QStringLiteral("You don't have permission to access this resource.")},
        {QStringLiteral("INSUFFICIENT_PERMISSIONS"),
         QStringLiteral("You don't have sufficient permissions for this action.")},
        {QStringLiteral("USER_NOT_FOUND"),
         QStringLiteral("User account not found. Please check your credentials.")},
    };
    return texts;
}

const Texts& networkTexts() {
    static const Texts texts{
        {QStringLiteral("CONNECTION_TIMEOUT"),
         QStringLiteral("Connection timed out. Please check your internet connection and try again.")},
        {QStringLiteral("CONNECTION_REFUSED"),
         QStringLiteral("Unable to connect to the server. Please try again later.")},
        {QStringLiteral("NO_INTERNET"),
         QStringLiteral("No internet connection. Please check your network settings.")},
        {QStringLiteral("SERVER_UNAVAILABLE"),
         QStringLiteral("Service is temporarily unavailable. Please try again later.")},
        {QStringLiteral("RATE_LIMIT_EXCEEDED"),
         QStringLiteral("Too many requests. Please wait a moment before trying again.")},
    };
    return texts;
}

// Whether `right` holds an `E` whose content `same` finds equal to `left`.
template <typename E, typename Same>
bool causeMatches(const E& left, const std::exception_ptr& right, Same same) {
    // `right` must not be null, since rethrowing a null pointer is undefined; sameChatErrorCause
    // rules that out first. Catching by reference to E also accepts classes derived from E, so a
    // StorageError is compared as the SupabaseChatError it is.
    try {
        std::rethrow_exception(right);
    } catch (const E& rightError) {
        return same(left, rightError);
    } catch (...) {
    }
    return false;
}

// Two caught failures are the same when they are one object, or of one type with equal content: the
// failure types of this app by their fields, any other exception by its type and text.
bool sameChatErrorCause(const std::exception_ptr& left, const std::exception_ptr& right) {
    // Covers two null pointers as well, so past the next check both sides hold an exception.
    if (left == right) {
        return true;
    }
    if (!left || !right) {
        return false;
    }
    const auto equalValues = [](const auto& a, const auto& b) { return a == b; };
    // The handlers are tried in order, so the app's own types must stand before std::exception,
    // their base; otherwise they would be compared by type and text alone. A cause that is itself
    // a SupabaseChatError is compared with its operator==, which descends into its own cause in
    // turn.
    try {
        std::rethrow_exception(left);
    } catch (const SupabaseChatError& leftError) {
        return causeMatches(leftError, right, equalValues);
    } catch (const AttachmentException& leftError) {
        return causeMatches(leftError, right, equalValues);
    } catch (const std::exception& leftError) {
        // typeid sees the dynamic type behind the reference, so a std::runtime_error and a
        // std::logic_error with the same text stay different.
        return causeMatches(leftError, right, [](const std::exception& a, const std::exception& b) {
            return typeid(a) == typeid(b) && std::strcmp(a.what(), b.what()) == 0;
        });
    } catch (...) {
    }
    // Reached only when `left` is not a std::exception, as the typed handlers above return; the
    // text is then what is left to compare.
    return exceptionText(left) == exceptionText(right);
}

// Puts the keys into the map with invalid values, so a reader can tell a detail that applies but
// is unknown from one that does not apply. The keys count in operator== and in qHash.
QVariantMap chatErrorUnsetDetails(std::initializer_list<const char*> keys) {
    QVariantMap details;
    for (const char* key : keys) {
        details.insert(QLatin1String(key), QVariant());
    }
    return details;
}

QVariant chatErrorOptionalDetail(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}

}  // namespace

// m_what has to be initialised last: toString() reads the kind, message and code, and members are
// initialised in the order the class declares them. The text is stored because what() hands out a
// pointer into it, which stays valid as long as the error lives unchanged.
SupabaseChatError::SupabaseChatError(Kind kind, QString message, QString code, StorageFacts storageFacts,
                                     std::exception_ptr originalError, QVariantMap details)
    : m_kind(kind),
      m_message(std::move(message)),
      m_code(std::move(code)),
      m_fileName(std::move(storageFacts.fileName)),
      m_filePath(std::move(storageFacts.filePath)),
      m_originalError(std::move(originalError)),
      m_details(std::move(details)),
      m_what(toString().toStdString()) {}

// Codes count only within their own kind: TOKEN_EXPIRED is recoverable in an authentication error
// but not in a storage error. An empty or unlisted code gives false.
bool SupabaseChatError::isRecoverable() const {
    switch (m_kind) {
        case Kind::storage:
            return m_code == QLatin1String("UPLOAD_FAILED") || m_code == QLatin1String("DOWNLOAD_FAILED");
        case Kind::authentication:
            return m_code == QLatin1String("TOKEN_EXPIRED") || m_code == QLatin1String("INVALID_SESSION");
        case Kind::network:
            return m_code == QLatin1String("CONNECTION_TIMEOUT") ||
                   m_code == QLatin1String("SERVER_UNAVAILABLE") ||
                   m_code == QLatin1String("RATE_LIMIT_EXCEEDED");
    }
    return false;
}

// An error with an empty code still counts as a network failure; only UNKNOWN_ERROR is taken out.
bool SupabaseChatError::isNetworkFailure() const {
    return m_kind == Kind::network && m_code != QLatin1String(kUnknownErrorCode);
}

QString SupabaseChatError::userFriendlyMessage() const {
    // Must come before the table lookup, which would otherwise answer UNKNOWN_ERROR with the
    // general connection sentence. A cause whose text is blank after trimming is passed over in
    // favour of the message.
    if (m_kind == Kind::network && !isNetworkFailure()) {
        const QString cause = m_originalError ? exceptionText(m_originalError).trimmed() : QString();
        return cause.isEmpty() ? m_message : cause;
    }
    // Network errors leave the switch for the lookup below it, so the function ends in a return on
    // each path. A storage error with the code "QUOTA_EXCEEDED" gets its table sentence, one with
    // an empty code gets "File operation failed. Please try again."
    switch (m_kind) {
        case Kind::storage:
            return storageTexts().value(m_code, QStringLiteral("File operation failed. Please try again."));
        case Kind::authentication:
            return authenticationTexts().value(m_code,
                                               QStringLiteral("Authentication error. Please sign in again."));
        case Kind::network:
            break;
    }
    return networkTexts().value(
        m_code, QStringLiteral("Network error occurred. Please check your connection and try again."));
}

QString SupabaseChatError::toString() const {
    QString text = QStringLiteral("SupabaseChatError: ") + m_message;
    // A storage error shows its code even when empty, as " (Code: )"; the other kinds drop the
    // part. StorageError::permissionDenied() reads "SupabaseChatError: Permission denied (Code:
    // PERMISSION_DENIED)".
    if (m_kind == Kind::storage || !m_code.isEmpty()) {
        text += QStringLiteral(" (Code: ") + m_code + QLatin1Char(')');
    }
    return text;
}

// m_what is left out because it follows from the kind, message and code. The causes come last, so
// they are rethrown only when the plain fields already agree.
bool SupabaseChatError::operator==(const SupabaseChatError& other) const {
    return m_kind == other.m_kind && m_message == other.m_message && m_code == other.m_code &&
           m_fileName == other.m_fileName && m_filePath == other.m_filePath && m_details == other.m_details &&
           sameChatErrorCause(m_originalError, other.m_originalError);
}

// An absent file name or path hashes like an empty one, although operator== keeps them apart; that
// is only a collision. The cause is left out too, which is allowed for the same reason.
size_t qHash(const SupabaseChatError& error, size_t seed) {
    // Detail values have no hash of their own; their keys and the plain fields are enough to stay
    // consistent with operator==.
    return qHashMulti(seed, static_cast<int>(error.kind()), error.message(), error.code(),
                      error.fileName().value_or(QString()), error.filePath().value_or(QString()),
                      error.details().keys());
}

StorageError StorageError::quotaExceeded() {
    return StorageError(QStringLiteral("Storage quota exceeded"), QStringLiteral("QUOTA_EXCEEDED"),
                        std::nullopt, std::nullopt, {}, chatErrorUnsetDetails({"currentUsage", "maxQuota"}));
}

StorageError StorageError::permissionDenied() {
    return StorageError(QStringLiteral("Permission denied"), QStringLiteral("PERMISSION_DENIED"),
                        std::nullopt, std::nullopt, {}, chatErrorUnsetDetails({"operation"}));
}

// For "a.png" and "/tmp/a.png" the message reads "File "a.png" not found at /tmp/a.png"; the name
// and path are also kept as fields, so callers need not parse the message.
StorageError StorageError::fileNotFound(const QString& fileName, const std::optional<QString>& filePath) {
    QString message = QStringLiteral("File \"") + fileName + QStringLiteral("\" not found");
    if (filePath) {
        message += QStringLiteral(" at ") + *filePath;
    }
    return StorageError(std::move(message), QStringLiteral("FILE_NOT_FOUND"), fileName, filePath);
}

AuthenticationError AuthenticationError::insufficientPermissions(const std::optional<QString>& resource) {
    QString message = QStringLiteral("Insufficient permissions");
    if (resource) {
        message += QStringLiteral(" for ") + *resource;
    }
    QVariantMap details = chatErrorUnsetDetails({"requiredPermission"});
    // The key is set even without a resource, then with an invalid value, so the set of keys is
    // the same for both forms.
    details.insert(QStringLiteral("resource"), chatErrorOptionalDetail(resource));
    return AuthenticationError(std::move(message), QStringLiteral("INSUFFICIENT_PERMISSIONS"), {},
                               std::move(details));
}

AuthenticationError AuthenticationError::unauthorized(const std::optional<QString>& resource) {
    QString message = QStringLiteral("Unauthorized access");
    if (resource) {
        message += QStringLiteral(" to ") + *resource;
    }
    const QVariantMap details{{QStringLiteral("resource"), chatErrorOptionalDetail(resource)}};
    return AuthenticationError(std::move(message), QStringLiteral("UNAUTHORIZED"), {}, details);
}

// Its code makes the error both recoverable and a network failure. The operation is kept in the
// details as well as in the message, while the timeout length stays unset.
NetworkError NetworkError::connectionTimeout(const QString& operation) {
    QVariantMap details = chatErrorUnsetDetails({"timeout"});
    details.insert(QStringLiteral("operation"), operation);
    return NetworkError(QStringLiteral("Connection timeout during ") + operation,
                        QStringLiteral("CONNECTION_TIMEOUT"), {}, std::move(details));
}
