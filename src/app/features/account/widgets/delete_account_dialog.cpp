/*
 * Builds the dialog that asks for a typed word before an account may be deleted. Every change of
 * the field goes through onTyped(), which decides with confirms() and updates the stored flag, the
 * error line and the confirm button together. The dialog itself deletes nothing; it only offers
 * the actions to its caller.
 */
#include "features/account/widgets/delete_account_dialog.h"

#include "features/account/widgets/account_label_style.h"
#include "l10n/app_localizations.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_focus_node.h"
#include "shared/widgets/zuno_text_field.h"
#include "start/theme/colors_extension.h"
#include "start/theme/zuno_context_extension.h"

#include <QLabel>

namespace {

// Shared by the confirm button and the warning text; it is a fixed colour and does not follow the
// theme.
const QColor kDeleteAccountDarkRed(0xB7, 0x1C, 0x1C);

ZunoAlertDialog::Options deleteAccountDialogOptions(const QWidget* context) {
    const AppLocalizations& l10n = AppLocalizations::of(context);
    ZunoAlertDialog::Options options;
    options.objectName = QStringLiteral("deleteAccountDialog");
    options.iconGlyph = QStringLiteral("⚠");
    options.iconRole = QStringLiteral("warning");
    options.title = l10n.deleteAccount();
    options.dismissible = false;
    // The confirm id must stay kConfirmAction, because onTyped() finds the button by it.
    options.actions = {{QStringLiteral("cancel"), l10n.cancel()},
                       {QString::fromLatin1(DeleteAccountDialog::kConfirmAction), l10n.permanentlyDelete(),
                        kDeleteAccountDarkRed}};
    return options;
}

}  // namespace

DeleteAccountDialog::DeleteAccountDialog(const QWidget* context, QWidget* parent)
    : ZunoAlertDialog(deleteAccountDialogOptions(context), parent) {
    const AppLocalizations& l10n = AppLocalizations::of(context);
    addText(l10n.deleteAccountConfirmation());
    m_warning = new QLabel(l10n.deleteAccountWarning());
    m_warning->setTextFormat(Qt::PlainText);
    m_warning->setObjectName(QStringLiteral("deleteAccountWarning"));
    m_warning->setWordWrap(true);
    m_warning->setMargin(12);
    addWidget(m_warning);
    addText(l10n.deleteAccountFinalConfirmation(), TextStyle::smallBold);

    ZunoTextField::Options field;
    field.hintText = l10n.deleteAccountInputPlaceholder();
    field.onChanged = [this](const QString& text) { onTyped(text); };
    m_field = new ZunoTextField(field);
    m_field->setObjectName(QStringLiteral("deleteAccountConfirmationField"));
    addWidget(m_field);
    m_inputError = new QLabel(l10n.deleteAccountInputError());
    m_inputError->setTextFormat(Qt::PlainText);
    m_inputError->setObjectName(QStringLiteral("deleteAccountInputError"));
    m_inputError->setWordWrap(true);
    m_inputError->hide();
    addWidget(m_inputError);
    // Runs the check once for the empty field, so the confirm button starts out disabled before
    // anything is typed.
    onTyped(QString());
}

bool DeleteAccountDialog::confirms(const QString& typed) {
    // " Delete " becomes "DELETE" and passes, while "delete it" does not. The word is a literal,
    // so it is the same in every language.
    return typed.trimmed().toUpper() == QLatin1String("DELETE");
}

void DeleteAccountDialog::onTyped(const QString& text) {
    m_canDelete = confirms(text);
    // An empty field does not confirm either, but it shows no error, so the user is not scolded
    // before typing.
    m_inputError->setVisible(!text.isEmpty() && !m_canDelete);
    if (ZunoButton* confirm = actionButton(QString::fromLatin1(kConfirmAction))) {
        confirm->setButtonEnabled(m_canDelete);
    }
}

void DeleteAccountDialog::applyTheme() {
    ZunoAlertDialog::applyTheme();
    // The base class restyles while this one is still adding its parts.
    if (!m_warning || !m_inputError) {
        return;
    }
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& texts = ZunoContextExtension::textTheme(this);
    // The selector matches the object name set in the constructor; renaming the label there
    // without changing it here would lose the box. Background and border are fixed colours, so the
    // text colour is fixed too and stays readable on them in any theme.
    m_warning->setStyleSheet(
        QStringLiteral("#deleteAccountWarning { background: #FFEBEE; border: 1px solid #E53935;"
                       " border-radius: 8px; color: %1; }")
            .arg(kDeleteAccountDarkRed.name()));
    m_warning->setFont(ZunoContextExtension::font(this, texts.bodyMedium));
    styleAccountLabel(m_inputError, this, texts.bodySmall, colors.error);
}
