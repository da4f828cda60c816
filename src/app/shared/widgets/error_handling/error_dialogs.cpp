/*
 * Builds and shows the dialogs for failed operations. Each show method creates a ZunoAlertDialog
 * through makeDialog, adds its text lines in reading order, and awaits Dialogs::show without using
 * the answer. For storage errors the code picks the title, the icon role and the advice from three
 * separate lookups, each with its own fallback, so an unknown code still gives a complete dialog.
 * A new storage code may need an entry in each lookup, and a new icon role also needs one in
 * glyphFor.
 */
#include "shared/widgets/error_handling/error_dialogs.h"

#include "core/exceptions/supabase_chat_error.h"
#include "shared/services/dialogs.h"
#include "shared/widgets/zuno_alert_dialog.h"

#include <QHash>

namespace {

using Style = ZunoAlertDialog::TextStyle;

// Has to stay the same as the first key in glyphFor; the generic dialog uses it, and so does the
// fallback of storageErrorIcon.
const QString kGeneralError = QStringLiteral("general_error");

// Turns an icon role into the character drawn for it. An unlisted role gets the warning sign, the
// same as general_error, so a misspelt role shows up as a wrong icon and not as an error.
QString glyphFor(const QString& role) {
    static const QHash<QString, QString> glyphs{
        {QStringLiteral("general_error"), QStringLiteral("\u26A0")},
        {QStringLiteral("missing_file"), QStringLiteral("\u2753")},
        {QStringLiteral("oversized_file"), QStringLiteral("\u2696")},
        {QStringLiteral("wrong_file_type"), QStringLiteral("\u2716")},
        {QStringLiteral("full_storage"), QStringLiteral("\u26C1")},
        {QStringLiteral("locked"), QStringLiteral("\u26BF")},
        {QStringLiteral("failed_transfer"), QStringLiteral("\u21C5")},
        {QStringLiteral("account_error"), QStringLiteral("\u263A")},
        {QStringLiteral("no_connection"), QStringLiteral("\u2300")},
    };
    return glyphs.value(role, QStringLiteral("\u26A0"));
}

// Passes on both the role and the glyph derived from it, so the two can't disagree. The dialog
// comes back without any text, and the caller adds that before showing it.
ZunoAlertDialog* makeDialog(const QString& objectName, const QString& iconRole,
                            ZunoAlertDialog::IconColor color, const QString& title, bool dismissible,
                            QList<ZunoAlertDialog::Action> actions) {
    return new ZunoAlertDialog({.objectName = objectName,
                                .iconGlyph = glyphFor(iconRole),
                                .iconRole = iconRole,
                                .iconColor = color,
                                .title = title,
                                .dismissible = dismissible,
                                .actions = std::move(actions)});
}

// The dialogs that offer only a way out share this action; its first string is the id, the second
// the label.
const ZunoAlertDialog::Action kCancel{QStringLiteral("cancel"), QStringLiteral("Cancel")};

void addAdvice(ZunoAlertDialog& dialog, const QStringList& lines) {
    // The first line is the heading and is set in bold, so a list must start with its heading. An
    // empty list adds nothing.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        dialog.addText(lines[i], i == 0 ? Style::bold : Style::body);
    }
}

}  // namespace

QCoro::Task<> ErrorDialogs::showGenericErrorDialog(QWidget* context, QString message) {
    auto* dialog =
        makeDialog(QStringLiteral("genericErrorDialog"), kGeneralError, ZunoAlertDialog::IconColor::red,
                   QStringLiteral("Error"), true, {{QStringLiteral("ok"), QStringLiteral("OK")}});
    dialog->addText(message);
    // The message is already in the dialog here; text added after this await would come once the
    // dialog has closed.
    co_await Dialogs::show(context, dialog);
}

// The error is a reference and is read only before the await, so later reads would need the caller
// to keep it alive. For FILE_TOO_LARGE the lookups give the role oversized_file, the title "File
// Too Large" and an advice block of a bold "Suggestions:" with three bullets.
QCoro::Task<> ErrorDialogs::showStorageErrorDialog(QWidget* context, const StorageError& error) {
    auto* dialog =
        makeDialog(QStringLiteral("storageErrorDialog"), storageErrorIcon(error.code()),
                   ZunoAlertDialog::IconColor::orange, storageErrorTitle(error.code()), true, {kCancel});
    dialog->addText(error.userFriendlyMessage());
    // The file name is optional, and the line is left out when there is none.
    if (error.fileName()) {
        dialog->addText(QStringLiteral("File: ") + *error.fileName(), Style::smallBold);
    }
    dialog->addText(QStringLiteral("Error Code: ") + error.code(), Style::smallGrey);
    addAdvice(*dialog, storageErrorSuggestions(error.code()));
    co_await Dialogs::show(context, dialog);
}

// Adds one explanatory sentence for four known codes, two about an expired session and two about
// missing rights. With any other code, such as the AUTH_ERROR that CloudStorageErrorHandler
// assigns, the user sees just the message and the code.
QCoro::Task<> ErrorDialogs::showAuthErrorDialog(QWidget* context, const AuthenticationError& error) {
    auto* dialog =
        makeDialog(QStringLiteral("authErrorDialog"), QStringLiteral("account_error"),
                   ZunoAlertDialog::IconColor::red, QStringLiteral("Authentication Error"), false, {kCancel});
    dialog->addText(error.userFriendlyMessage());
    const QString& code = error.code();
    // An empty code would leave a bare "Error Code: " label, so the line is skipped.
    if (!code.isEmpty()) {
        dialog->addText(QStringLiteral("Error Code: ") + code, Style::smallGrey);
    }
    if (code == QLatin1String("INVALID_SESSION") || code == QLatin1String("TOKEN_EXPIRED")) {
        dialog->addText(QStringLiteral("Your session has expired. Please sign in again to continue."));
    } else if (code == QLatin1String("UNAUTHORIZED") || code == QLatin1String("INSUFFICIENT_PERMISSIONS")) {
        dialog->addText(QStringLiteral(
            "You don't have permission to perform this action. Please contact support if this persists."));
    }
    co_await Dialogs::show(context, dialog);
}

// The tips are the same for each code, so this dialog suits only failures of the connection
// itself; CloudStorageErrorHandler::handleError sends other errors of the network kind to the
// generic dialog.
QCoro::Task<> ErrorDialogs::showNetworkErrorDialog(QWidget* context, const NetworkError& error) {
    auto* dialog =
        makeDialog(QStringLiteral("networkErrorDialog"), QStringLiteral("no_connection"),
                   ZunoAlertDialog::IconColor::orange, QStringLiteral("Connection Error"), false, {kCancel});
    dialog->addText(error.userFriendlyMessage());
    dialog->addText(QStringLiteral("Error Code: ") + error.code(), Style::smallGrey);
    addAdvice(*dialog,
              {QStringLiteral("Troubleshooting tips:"), QStringLiteral("• Check your internet connection"),
               QStringLiteral("• Try switching between WiFi and mobile data"),
               QStringLiteral("• Restart your router if using WiFi"),
               QStringLiteral("• Try again in a few moments")});
    co_await Dialogs::show(context, dialog);
}

// Codes are matched exactly, including case. One without an entry, such as the STORAGE_ERROR given
// to errors classified by their text, is titled "Storage Error".
QString ErrorDialogs::storageErrorTitle(const QString& code) {
    static const QHash<QString, QString> titles{
        {QStringLiteral("FILE_NOT_FOUND"), QStringLiteral("File Not Found")},
        {QStringLiteral("FILE_TOO_LARGE"), QStringLiteral("File Too Large")},
        {QStringLiteral("INVALID_FILE_TYPE"), QStringLiteral("Invalid File Type")},
        {QStringLiteral("QUOTA_EXCEEDED"), QStringLiteral("Storage Quota Exceeded")},
        {QStringLiteral("PERMISSION_DENIED"), QStringLiteral("Permission Denied")},
        {QStringLiteral("UPLOAD_FAILED"), QStringLiteral("Upload Failed")},
        {QStringLiteral("DOWNLOAD_FAILED"), QStringLiteral("Download Failed")},
    };
    return titles.value(code, QStringLiteral("Storage Error"));
}

// The result is a role name and not a character; glyphFor turns it into one, so each value here
// needs a key there. Upload and download failures share a role: both lead to failed_transfer and
// the same pair of arrows.
QString ErrorDialogs::storageErrorIcon(const QString& code) {
    static const QHash<QString, QString> icons{
        {QStringLiteral("FILE_NOT_FOUND"), QStringLiteral("missing_file")},
        {QStringLiteral("FILE_TOO_LARGE"), QStringLiteral("oversized_file")},
        {QStringLiteral("INVALID_FILE_TYPE"), QStringLiteral("wrong_file_type")},
        {QStringLiteral("QUOTA_EXCEEDED"), QStringLiteral("full_storage")},
        {QStringLiteral("PERMISSION_DENIED"), QStringLiteral("locked")},
        {QStringLiteral("UPLOAD_FAILED"), QStringLiteral("failed_transfer")},
        {QStringLiteral("DOWNLOAD_FAILED"), QStringLiteral("failed_transfer")},
    };
    return icons.value(code, kGeneralError);
}

// The first string of each block is the heading that addAdvice sets in bold, so it has to stay in
// front.
QStringList ErrorDialogs::storageErrorSuggestions(const QString& code) {
    if (code == QLatin1String("FILE_TOO_LARGE")) {
        return {QStringLiteral("Suggestions:"), QStringLiteral("• Compress the file before uploading"),
                QStringLiteral("• Split large files into smaller parts"),
                QStringLiteral("• Use a different file format")};
    }
    if (code == QLatin1String("INVALID_FILE_TYPE")) {
        return {QStringLiteral("Supported file types:"), QStringLiteral("• Images: JPG, PNG, GIF, WebP"),
                QStringLiteral("• Documents: PDF, TXT, DOC, DOCX"), QStringLiteral("• Archives: ZIP, RAR")};
    }
    if (code == QLatin1String("QUOTA_EXCEEDED")) {
        return {QStringLiteral("To free up space:"), QStringLiteral("• Delete old chat attachments"),
                QStringLiteral("• Clear unused files")};
    }
    if (code == QLatin1String("UPLOAD_FAILED") || code == QLatin1String("DOWNLOAD_FAILED")) {
        return {QStringLiteral("Troubleshooting:"), QStringLiteral("• Check your internet connection"),
                QStringLiteral("• Try again in a few moments"),
                QStringLiteral("• Restart the app if the problem persists")};
    }
    // Codes without advice, such as FILE_NOT_FOUND and PERMISSION_DENIED, end here, and the
    // storage dialog then closes with its code line.
    return {};
}
