/*
 * Builds a form with a title, a message field, a note and a Send button, and hands the typed text
 * to the feedback client. Whether the client is configured decides at construction if the note
 * shows and if the button is enabled; send() asks again when a submission fails. Both outcomes are
 * reported through GlobalMessageService, and only a successful one goes on to finish the enclosing
 * bottom sheet.
 */
#include "start/feedback_sheet.h"

#include "platform/analytics/feedback_client.h"
#include "shared/enums/message_type.h"
#include "shared/services/global_message_service.h"
#include "shared/widgets/zuno_bottom_sheet.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_focus_node.h"
#include "shared/widgets/zuno_text_field.h"
#include "start/theme/zuno_context_extension.h"

#include <QLabel>
#include <QVBoxLayout>

// The client is kept by reference and used on each send, so it must outlive the sheet.
FeedbackSheet::FeedbackSheet(FeedbackClient& client, QWidget* parent) : ZunoWidget(parent), m_client(client) {
    setObjectName(QStringLiteral("feedbackSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 20, 16, 20);
    column->setSpacing(12);
    m_title = new QLabel(QStringLiteral("Send Feedback"), this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("feedbackTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);
    ZunoTextField::Options message;
    message.hintText = QStringLiteral("What would you like to tell us?");
    message.maxLines = 5;
    // Made without a parent: addWidget() gives it to this widget, which owns the layout and later
    // deletes the field.
    m_message = new ZunoTextField(message);
    m_message->setObjectName(QStringLiteral("feedbackMessageField"));
    m_message->setMinimumHeight(110);
    column->addWidget(m_message);
    m_note =
        new QLabel(QStringLiteral("No feedback service is configured, so feedback cannot be sent."), this);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setObjectName(QStringLiteral("feedbackUnavailableNote"));
    m_note->setWordWrap(true);
    m_note->setVisible(!m_client.isConfigured());
    column->addWidget(m_note);
    ZunoButton::Options sendButton;
    sendButton.text = QStringLiteral("Send");
    sendButton.enabled = m_client.isConfigured();
    sendButton.onPressed = [this] { send(); };
    m_send = new ZunoButton(sendButton, this);
    m_send->setObjectName(QStringLiteral("feedbackSendButton"));
    column->addWidget(m_send);
}

bool FeedbackSheet::send() {
    if (!m_client.submit(m_message->text())) {
        // The client's state picks the message: a configured client leads to the request for text,
        // an unconfigured one to the note's sentence, which the label holds even while hidden.
        GlobalMessageService::show(MessageType::error, m_client.isConfigured()
                                                           ? QStringLiteral("Write something to send first.")
                                                           : m_note->text());
        return false;
    }
    GlobalMessageService::show(MessageType::success, QStringLiteral("Thank you for your feedback."));
    // Null when no bottom sheet is found; the text has been submitted all the same, so the result
    // stays true.
    if (ZunoBottomSheet* sheet = ZunoBottomSheet::of(this)) {
        sheet->finish(true);
    }
    return true;
}

void FeedbackSheet::applyTheme() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& texts = ZunoContextExtension::textTheme(this);
    m_title->setFont(ZunoContextExtension::font(this, texts.titleLarge.withWeight(QFont::Bold)));
    m_note->setFont(ZunoContextExtension::font(this, texts.bodySmall));
    for (QLabel* label : {m_title, m_note}) {
        QPalette palette = label->palette();
        // One loop serves both labels: m_note gets onSurfaceVariant, m_title gets onSurface.
        palette.setColor(QPalette::WindowText, label == m_note ? colors.onSurfaceVariant : colors.onSurface);
        label->setPalette(palette);
    }
}
