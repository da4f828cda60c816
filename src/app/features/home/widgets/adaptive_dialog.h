#pragma once

#include "shared/widgets/zuno_modal_dialog.h"

class AdaptiveFullPageDialogContainer;

/// A dialog of the chat screen's sheets, presented in the adaptive container over a dimmed backdrop: a full
/// page below 700 wide, a centred 424-wide panel from 700 up. Show it through Dialogs::show; closing it
/// ends it with the empty id, and its content ends it with an action id through finish().
class AdaptiveDialog : public ZunoModalDialog {
    Q_OBJECT

public:
    /// Takes `content`; `title` names the dialog in a bold heading and as its window title, which Dialogs
    /// records.
    AdaptiveDialog(QWidget* content, const QString& title, QWidget* parent = nullptr);
    /// Takes `content` and `heading`, a title the caller styled; `title` is the window title.
    AdaptiveDialog(QWidget* content, QWidget* heading, const QString& title, QWidget* parent = nullptr);

    AdaptiveFullPageDialogContainer* container() const { return m_container; }

protected:
    QWidget* card() const override;
    double cardRadius() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    AdaptiveFullPageDialogContainer* m_container = nullptr;
};
