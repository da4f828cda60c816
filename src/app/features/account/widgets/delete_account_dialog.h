#pragma once

#include "shared/widgets/zuno_alert_dialog.h"

class QLabel;
class ZunoTextField;

/// The confirmation before an account is deleted: the warning, and a field where the user types
/// DELETE. "Permanently Delete" is enabled only while the field holds the word (blanks around it and
/// letter case aside); it closes the dialog with kConfirmAction, "Cancel" with "cancel".
class DeleteAccountDialog : public ZunoAlertDialog {
    Q_OBJECT

public:
    static constexpr char kConfirmAction[] = "permanentlyDelete";

    /// `context` gives the texts of its language.
    explicit DeleteAccountDialog(const QWidget* context, QWidget* parent = nullptr);

    /// Whether `typed` confirms the deletion: trimmed and upper-cased it is "DELETE".
    static bool confirms(const QString& typed);

    bool canDelete() const { return m_canDelete; }
    ZunoTextField* confirmationField() const { return m_field; }
    /// The error line under the field; shown while the field holds text that does not confirm.
    QLabel* inputError() const { return m_inputError; }

protected:
    void applyTheme() override;

private:
    void onTyped(const QString& text);

    ZunoTextField* m_field = nullptr;
    QLabel* m_warning = nullptr;
    QLabel* m_inputError = nullptr;
    bool m_canDelete = false;
};
