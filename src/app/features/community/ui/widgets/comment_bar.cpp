/*
 * Offers a text field and a button that send a comment through the post's cubit. Both variants run
 * through the same path: sendComment() checks the text, send() awaits the cubit, and the outcome
 * either clears the field or keeps the text. The constructor creates one of the two field widgets
 * and leaves the other pointer null; the remaining methods tell the variants apart by that. Font
 * and padding set in applyTheme() feed the height computed in fitField(), so the theme has to be
 * applied first.
 */
#include "features/community/ui/widgets/comment_bar.h"

#include "core/errors/detached_task.h"
#include "core/helpers/log_helper.h"
#include "features/community/logic/post_detail_cubit.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_watch.h"
#include "shared/enums/message_type.h"
#include "shared/services/global_message_service.h"
#include "shared/utils/kit_texts.h"
#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_icon_button.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <algorithm>

namespace {

constexpr int kCommentFieldHeight = 40;
constexpr int kCommentFieldSidePadding = 16;
// Room beyond the lines of the growing field, without which it shows a scroll bar for one line.
constexpr int kCommentFieldSpare = 4;

}  // namespace

CommentBar::CommentBar(std::shared_ptr<PostDetailCubit> cubit, Field field, const QString& hint,
                       QWidget* parent)
    : ZunoWidget(parent), m_cubit(std::move(cubit)) {
    setObjectName(QStringLiteral("commentBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 12);
    row->setSpacing(8);
    if (field == Field::singleLine) {
        m_line = new QLineEdit(this);
        m_line->setPlaceholderText(hint);
        connect(m_line, &QLineEdit::returnPressed, this, [this] { sendComment(); });
    } else {
        m_lines = new QPlainTextEdit(this);
        m_lines->setPlaceholderText(hint);
        m_lines->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_lines->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(m_lines, &QPlainTextEdit::textChanged, this, [this] { fitField(); });
    }
    // Needs this-> because the constructor's parameter hides the method of the same name.
    this->field()->setObjectName(QStringLiteral("commentField"));
    this->field()->setAccessibleName(hint);
    row->addWidget(this->field(), 1);
    ZunoIconButton::Options send;
    send.icon = ZunoGlyph::forward;
    send.onPressed = [this] { sendComment(); };
    m_send = new ZunoIconButton(send, this);
    m_send->setObjectName(QStringLiteral("commentSendButton"));
    new LocalizationWatch(m_send, [this] { m_send->setAccessibleName(AppLocalizations::of(this).send()); });
    // Aligned to the bottom, so the button stays beside the last line as the field grows upward.
    row->addWidget(m_send, 0, Qt::AlignBottom);
}

QString CommentBar::text() const {
    return m_line ? m_line->text() : m_lines->toPlainText();
}

QWidget* CommentBar::field() const {
    return m_line ? static_cast<QWidget*>(m_line) : m_lines;
}

QWidget* CommentBar::sendButton() const {
    return m_send;
}

// Sets the font first, because the padding and the height below are measured from it.
void CommentBar::applyTheme() {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    const QFont font = ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).bodyMedium);
    field()->setFont(font);
    if (m_lines) {
        // One line sits in the middle of the field, as in the single-line one.
        const int margins = 2 * int(m_lines->document()->documentMargin());
        // Shares out the height one line leaves over: with a line spacing of 20 and a document
        // margin of 4, (40 - 20 - 8 - 4) / 2 = 4. A large font would make this zero or negative,
        // so at least 2 is kept and the field becomes taller than 40.
        m_verticalPadding = std::max(
            2,
            (kCommentFieldHeight - m_lines->fontMetrics().lineSpacing() - margins - kCommentFieldSpare) / 2);
    }
    field()->setStyleSheet(
        QStringLiteral("%1 { background: %2; color: %3; border: none; border-radius: %4px; "
                       "padding: %5px %6px; }")
            .arg(m_line ? u"QLineEdit" : u"QPlainTextEdit", scheme.surfaceVariant.name(),
                 scheme.onSurface.name())
            .arg(kCommentFieldHeight / 2)
            .arg(m_verticalPadding)
            .arg(kCommentFieldSidePadding));
    if (m_line) {
        m_line->setFixedHeight(kCommentFieldHeight);
    }
    // A new font changes the height without changing the text, so textChanged would not cause
    // this.
    fitField();
    m_send->setIconColor(scheme.primary);
    ZunoWidget::applyTheme();
}

void CommentBar::sendComment() {
    // The post page sends a comment as typed and the sheet trimmed; both refuse one of blanks alone.
    const QString text = m_line ? this->text() : this->text().trimmed();
    // The flag is needed besides the disabled button, since Return calls this method without going
    // through the button.
    if (text.trimmed().isEmpty() || m_sending) {
        return;
    }
    detach(send(text));
}

// Runs past the possible end of the bar, so it takes the text by value and touches no member after
// the wait until the guarded pointer shows the bar still exists.
QCoro::Task<> CommentBar::send(QString text) {
    QPointer<CommentBar> self(this);
    setSending(true);
    // The holder outlives a bar closed meanwhile, so the comment is still stored.
    std::shared_ptr<PostDetailCubit> cubit = m_cubit;
    const CommentSendResult sent = co_await cubit->sendComment(text);
    if (!self) {
        co_return;
    }
    setSending(false);
    // A result that is neither stored nor carries a failure text leaves the comment in the field
    // without a toast.
    if (sent.stored) {
        clearField();
    } else if (!sent.failure.isEmpty()) {
        // The backend's own words are for the log; the user keeps the text to send again.
        logWarning(QStringLiteral("The comment was not stored: ") + sent.failure);
        GlobalMessageService::show(MessageType::error, kitTexts(this).somethingWentWrong());
    }
}

void CommentBar::setSending(bool sending) {
    m_sending = sending;
    m_send->setEnabled(!sending);
}

// Clearing the growing field also emits textChanged, which takes it back to the height of one
// line.
void CommentBar::clearField() {
    if (m_line) {
        m_line->clear();
    } else {
        m_lines->clear();
    }
    field()->clearFocus();
}

void CommentBar::fitField() {
    if (!m_lines) {
        return;
    }
    // For a plain text edit the document's height is a number of lines, wrapped ones included, not
    // of pixels. It is held between 1 and 5, after which the field scrolls.
    const int lines = std::clamp(int(m_lines->document()->size().height()), 1, kMaxGrowingLines);
    const int margins = 2 * int(m_lines->document()->documentMargin());
    // With a line spacing of 20, margins of 8 in all and a padding of 4, three lines need 60 + 8 +
    // 8 + 4 = 80 pixels and one line exactly 40.
    m_lines->setFixedHeight(std::max(
        kCommentFieldHeight,
        lines * m_lines->fontMetrics().lineSpacing() + margins + 2 * m_verticalPadding + kCommentFieldSpare));
}
