#pragma once

#include "shared/widgets/zuno_widget.h"

class FeedbackClient;
class QLabel;
class ZunoButton;
class ZunoTextField;

/// The root app's feedback form, shown as a sheet: a text field and Send, which hands the text to the
/// feedback service and closes the sheet. Without a configured service it says so and sends nothing.
class FeedbackSheet : public ZunoWidget {
    Q_OBJECT

public:
    explicit FeedbackSheet(FeedbackClient& client, QWidget* parent = nullptr);

    /// Sends the typed text; false when nothing was sent.
    bool send();

protected:
    void applyTheme() override;

private:
    FeedbackClient& m_client;
    QLabel* m_title = nullptr;
    QLabel* m_note = nullptr;
    ZunoTextField* m_message = nullptr;
    ZunoButton* m_send = nullptr;
};
