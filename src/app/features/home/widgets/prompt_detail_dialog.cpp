/*
 * Builds a modal card that shows one prompt in full and offers two ways to use it. The constructor
 * lays out the title, the scrolling text and the buttons, while applyTheme fills in fonts, colours
 * and translated texts and can run again at any time. "Use" hands copies of what it needs to a
 * free coroutine and closes the dialog, so the work that follows doesn't touch the dialog. "Save"
 * runs as a member coroutine and must check that the dialog still exists after its wait.
 */
#include "features/home/widgets/prompt_detail_dialog.h"

#include "core/di/service_locator.h"
#include "core/errors/detached_task.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "data/local/saved_messages_storage_service.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "platform/time/clock.h"
#include "shared/services/dialogs.h"
#include "shared/services/global_message_service.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_icon_button.h"
#include "start/router/main_route_name.h"
#include "start/router/zuno_router.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using namespace std::chrono_literals;

constexpr int kDetailPadding = 20;
constexpr int kDetailWindowMargin = 16;
// The two waits run one after the other: dialogs are closed 50 ms after the tap, and the editor
// opens 100 ms later, at about 150 ms.
constexpr std::chrono::milliseconds kDetailClosesDialogsAfter = 50ms;
constexpr std::chrono::milliseconds kDetailOpensEditorAfter = 100ms;

// The prompt text's rounded box.
class PromptTextBox : public QWidget {
public:
    using QWidget::QWidget;
    // Setting this schedules no repaint by itself; applyTheme sets it and ends with update().
    QColor fill;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

// The HLine shape is also how applyTheme recognises these lines when it colours them.
QFrame* promptDetailDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    return line;
}

// Runs after the dialog has gone: the window and the router are what must still be there.
QCoro::Task<> openEditorWith(QPointer<QWidget> window, QPointer<ZunoRouter> router, Clock& clock,
                             QString text, QString toast) {
    // usePrompt calls finish on its own dialog while this wait runs, so the search below deals
    // with the dialogs that remain.
    co_await clock.sleep(kDetailClosesDialogsAfter);
    // The window can be destroyed during the wait, which turns the QPointer null.
    if (!window) {
        co_return;
    }
    // findChildren searches recursively, so dialogs nested deeper in the window are closed too.
    for (ZunoModalDialog* dialog : window->findChildren<ZunoModalDialog*>()) {
        dialog->finish(QString());
    }
    co_await clock.sleep(kDetailOpensEditorAfter);
    // Both are checked again because the second wait gave them another chance to go; the toast is
    // then skipped along with the editor.
    if (!window || !router) {
        co_return;
    }
    router->pushNamed(MainRouteName::systemMessageEditor, {}, {{QStringLiteral("text"), text}});
    GlobalMessageService::show(MessageType::success, toast);
}

}  // namespace

// The clock is held by reference and must outlive the dialog and a running openEditorWith.
// applyTheme is called last because it writes to the widgets built here.
PromptDetailDialog::PromptDetailDialog(PromptModel prompt, QPointer<ZunoRouter> router, Clock& clock,
                                       QWidget* parent)
    : ZunoModalDialog(parent), m_prompt(std::move(prompt)), m_router(std::move(router)), m_clock(clock) {
    setObjectName(QStringLiteral("promptDetailDialog"));
    setWindowTitle(m_prompt.act);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kDetailWindowMargin, kDetailWindowMargin, kDetailWindowMargin,
                              kDetailWindowMargin);
    outer->setAlignment(Qt::AlignCenter);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("promptDetailCard"));
    m_card->setMaximumSize(kMaxWidth, kMaxHeight);
    outer->addWidget(m_card, 0, Qt::AlignCenter);

    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(kDetailPadding, kDetailPadding, kDetailPadding, kDetailPadding);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    m_act = new ElidedLabel(m_prompt.act, 2, m_card);
    m_act->setObjectName(QStringLiteral("promptDetailAct"));
    header->addWidget(m_act, 1);
    ZunoIconButton::Options closeOptions;
    closeOptions.padded = false;
    closeOptions.onPressed = [this] { finish(QStringLiteral("closed")); };
    auto* close = new ZunoIconButton(closeOptions, m_card);
    close->setObjectName(QStringLiteral("promptDetailCloseButton"));
    close->setToolTip(QStringLiteral("Close"));
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(promptDetailDivider(m_card));

    auto* scroll = new QScrollArea(m_card);
    scroll->setObjectName(QStringLiteral("promptDetailScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so the text wraps to it; with the horizontal bar
    // off, wider content could not be reached by a bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // A long prompt scrolls by keys; the text's own focus selects, it does not scroll.
    AccessibleControl::describeNamed(scroll, QAccessible::Pane, &AppLocalizations::promptContent);
    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(8);
    m_contentLabel = new QLabel(content);
    m_contentLabel->setTextFormat(Qt::PlainText);
    m_contentLabel->setObjectName(QStringLiteral("promptContentLabel"));
    contentColumn->addWidget(m_contentLabel);
    m_textBox = new PromptTextBox(content);
    auto* boxColumn = new QVBoxLayout(m_textBox);
    boxColumn->setContentsMargins(12, 12, 12, 12);
    m_text = new QLabel(m_textBox);
    m_text->setObjectName(QStringLiteral("promptDetailText"));
    // Escaping comes before the newline replacement, since the other way round the inserted break
    // tags would be escaped and show as text. For example "a&b", a newline and "c" become
    // "a&amp;b", a break tag and "c".
    m_text->setTextFormat(Qt::RichText);
    // Line height 1.5 as rich text; the text itself goes in escaped.
    m_text->setText(QStringLiteral("<div style=\"line-height:150%\">") +
                    m_prompt.prompt.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) +
                    QStringLiteral("</div>"));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    boxColumn->addWidget(m_text);
    contentColumn->addWidget(m_textBox);
    // Takes the spare height, so a short prompt stays at the top.
    contentColumn->addStretch();
    // The scroll area takes ownership here; content was created without a parent.
    scroll->setWidget(content);
    // setWidget turns the fill on; the card's colour shows through instead.
    content->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    column->addWidget(promptDetailDivider(m_card));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    ZunoButton::Options saveOptions;
    saveOptions.height = 40;
    saveOptions.style = ZunoButtonStyle::outlined;
    saveOptions.icon = ZunoGlyph::bookmark;
    saveOptions.iconSize = 18;
    saveOptions.onPressed = [this] { detach(saveAsMessage()); };
    m_save = new ZunoButton(saveOptions, m_card);
    m_save->setObjectName(QStringLiteral("savePromptAsMessageButton"));
    buttons->addWidget(m_save);
    ZunoButton::Options useOptions;
    useOptions.height = 40;
    useOptions.icon = ZunoGlyph::forward;
    useOptions.iconSize = 16;
    useOptions.onPressed = [this] { usePrompt(); };
    m_use = new ZunoButton(useOptions, m_card);
    m_use->setObjectName(QStringLiteral("usePromptButton"));
    buttons->addWidget(m_use);
    column->addLayout(buttons);
    applyTheme();
}

// The prompt comes by value, so the dialog keeps its own copy even if the catalogue changes while
// it is open.
QCoro::Task<> PromptDetailDialog::open(QWidget* context, PromptModel prompt, QPointer<ZunoRouter> router,
                                       Clock& clock) {
    co_await Dialogs::show(context, new PromptDetailDialog(std::move(prompt), std::move(router), clock));
}

// Everything the coroutine needs, the window and the translated toast included, is read before
// finish, and it gets no pointer to this dialog. It runs up to its first wait, then finish closes
// the dialog.
void PromptDetailDialog::usePrompt() {
    const QString toast = AppLocalizations::of(this).promptCopiedToClipboard();
    detach(openEditorWith(QPointer<QWidget>(window()), m_router, m_clock, m_prompt.prompt, toast));
    finish(QStringLiteral("used"));
}

// The dialog may be destroyed while the save is pending. Both toast texts are therefore copied out
// first, and members are not touched after the wait unless self is still set.
QCoro::Task<> PromptDetailDialog::saveAsMessage() {
    QPointer self(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QString saved = texts.promptSavedAsMessage();
    const QString failed = texts.somethingWentWrong();
    try {
        // Looked up inside the try, so a lookup that throws is reported like a failed save. The
        // local shared_ptr keeps the service alive across the wait.
        const std::shared_ptr<SavedMessagesStorageService> store =
            serviceLocator().get<SavedMessagesStorageService>();
        // The title "Poet" with the text "Write a verse" is stored as "Poet", an empty line, then
        // "Write a verse".
        co_await store->save(m_prompt.act + QStringLiteral("\n\n") + m_prompt.prompt);
    } catch (...) {
        logError(QStringLiteral("PromptDetailDialog: Failed to save the prompt: ") +
                 exceptionText(std::current_exception()));
        GlobalMessageService::show(MessageType::error, failed);
        co_return;
    }
    // The save has succeeded even if the user closed the dialog meanwhile, so only finish depends
    // on self; the success toast is shown either way.
    if (self) {
        finish(QStringLiteral("saved"));
    }
    GlobalMessageService::show(MessageType::success, saved);
}

// Keeps a 16 px margin on each side: a width of 500 gives a card of 468, while 800 would allow 768
// and is capped at 600. The width is fixed but the height is only a limit, so a short prompt can
// have a lower card.
void PromptDetailDialog::resizeEvent(QResizeEvent* event) {
    ZunoModalDialog::resizeEvent(event);
    m_card->setFixedWidth(std::min(kMaxWidth, width() - 2 * kDetailWindowMargin));
    m_card->setMaximumHeight(std::min(kMaxHeight, height() - 2 * kDetailWindowMargin));
}

// m_use is the last widget built, so a null there means the card is incomplete. Without a
// localization scope there are no texts to read, and the look waits for a later call.
void PromptDetailDialog::applyTheme() {
    if (m_use == nullptr || LocalizationScope::find(this) == nullptr) {
        return;
    }
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    QFont actFont = ZunoContextExtension::font(this, theme.textTheme.headlineSmall);
    actFont.setWeight(QFont::Bold);
    m_act->setFont(actFont);
    setLabelTextColor(m_act, theme.colorScheme.onSurface);
    QFont labelFont = ZunoContextExtension::font(this, theme.textTheme.titleMedium);
    labelFont.setWeight(QFont::DemiBold);
    m_contentLabel->setFont(labelFont);
    m_contentLabel->setText(texts.promptContent());
    setLabelTextColor(m_contentLabel, theme.colorScheme.onSurface);
    m_text->setFont(ZunoContextExtension::font(this, theme.textTheme.bodyMedium));
    setLabelTextColor(m_text, theme.colorScheme.onSurface);
    // The cast holds because the constructor creates m_textBox as a PromptTextBox; the header
    // knows it just as a QWidget, since the class is local here.
    static_cast<PromptTextBox*>(m_textBox)->fill = withOpacity(theme.colorScheme.onSurface, 0.06);
    // Labels and scroll areas are QFrames as well, so the shape check narrows the search to the
    // dividers. A plain HLine is drawn in the WindowText colour.
    for (QFrame* line : m_card->findChildren<QFrame*>()) {
        if (line->frameShape() == QFrame::HLine) {
            QPalette palette = line->palette();
            palette.setColor(QPalette::WindowText, theme.colorScheme.outlineVariant);
            line->setPalette(palette);
        }
    }
    m_save->setText(texts.savePromptAsMessage());
    m_use->setText(texts.copyPrompt());
    update();
}
