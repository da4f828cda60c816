/*
 * Builds the card the text tools share and carries a run from the button to the use of its result.
 * Pressing run passes the field's text to start, which the derived class supplies; the answer
 * comes as a state change of the cubit, and render turns it into field text, an error or derived
 * content. m_runPending, m_ownOutput and m_shownOutput tell this dialog's own answers from other
 * changes. A derived constructor adds its options first and calls finishSetUp last.
 */
#include "features/home/widgets/text_enhancement/text_tool_dialog.h"

#include "features/home/chat/chat_wrap_row.h"
#include "features/home/cubit/home_cubit.h"

#include "core/errors/detached_task.h"
#include "shared/services/dialogs.h"
#include "shared/services/global_message_service.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_icon_button.h"
#include "shared/widgets/zuno_text_field.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Room the card keeps from the window's edges on a narrow window.
constexpr int kTextToolWindowMargin = 16;

}  // namespace

TextToolDialog::TextToolDialog(std::shared_ptr<HomeCubit> home, Texts texts,
                               const std::optional<QString>& initialText, ApplyCallback onApply,
                               QWidget* parent)
    : ZunoModalDialog(parent),
      m_home(std::move(home)),
      m_texts(std::move(texts)),
      m_onApply(std::move(onApply)) {
    setWindowTitle(m_texts.title);
    // Done before the first render, so a result left by an earlier dialog is not taken for this
    // one's.
    m_home->clearEnhancementResult();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kTextToolWindowMargin, kTextToolWindowMargin, kTextToolWindowMargin,
                              kTextToolWindowMargin);
    outer->setAlignment(Qt::AlignCenter);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("textToolCard"));
    m_card->setMaximumSize(kWidth, kMaxHeight);
    outer->addWidget(m_card, 0, Qt::AlignCenter);

    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    m_titleColumn = new QVBoxLayout;
    m_titleColumn->setSpacing(2);
    m_title = new QLabel(m_texts.title, m_card);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("textToolTitle"));
    m_titleColumn->addWidget(m_title);
    header->addLayout(m_titleColumn, 1);
    ZunoIconButton::Options closeOptions;
    closeOptions.icon = ZunoGlyph::close;
    closeOptions.padded = false;
    closeOptions.onPressed = [this] { closeDialog(); };
    auto* close = new ZunoIconButton(closeOptions, m_card);
    close->setObjectName(QStringLiteral("textToolCloseButton"));
    close->setToolTip(QStringLiteral("Close"));
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    ZunoTextField::Options fieldOptions;
    fieldOptions.text = initialText.value_or(QString());
    fieldOptions.hintText = m_texts.hint;
    fieldOptions.maxLines = kVisibleLines;
    m_field = new ZunoTextField(fieldOptions, nullptr, m_card);
    m_field->setObjectName(QStringLiteral("textToolField"));
    column->addWidget(m_field);

    // Empty here; derived constructors fill it, and its place in the column keeps their options
    // between the field and the buttons.
    m_options = new QVBoxLayout;
    m_options->setSpacing(8);
    column->addLayout(m_options);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    ZunoButton::Options useOptions;
    useOptions.text = QStringLiteral("Use This");
    useOptions.height = kButtonHeight;
    useOptions.onPressed = [this] { useResult(); };
    m_useThis = new ZunoButton(useOptions, m_card);
    m_useThis->setObjectName(QStringLiteral("useThisButton"));
    buttons->addWidget(m_useThis);
    ZunoButton::Options runOptions;
    runOptions.text = m_texts.runLabel;
    runOptions.height = kButtonHeight;
    runOptions.onPressed = [this] { run(); };
    m_run = new ZunoButton(runOptions, m_card);
    m_run->setObjectName(QStringLiteral("textToolRunButton"));
    buttons->addWidget(m_run);
    column->addLayout(buttons);

    CubitBase* holder = m_home.get();
    // The lambda reads the current state itself. Nothing is rendered yet, because the derived part
    // of the dialog does not exist at this point.
    connect(holder, &CubitBase::stateChanged, this, [this] { render(m_home->state()); });
}

// A dialog destroyed while open resumes its show() from QObject::destroyed, which clears the engine's
// results: by then this is a plain QWidget, and the holder must no longer call render().
TextToolDialog::~TextToolDialog() {
    disconnect(m_home.get(), nullptr, this, nullptr);
}

// Kept apart from the constructor because render and applyTheme make virtual calls, which reach a
// derived class's overrides only once its own constructor is running.
void TextToolDialog::finishSetUp() {
    render(m_home->state());
    applyTheme();
}

QCoro::Task<> TextToolDialog::show(QWidget* context, TextToolDialog* dialog) {
    // The coroutine holds its own pointer because the dialog may be gone when the wait ends; only
    // home is touched after that.
    const std::shared_ptr<HomeCubit> home = dialog->m_home;
    co_await Dialogs::show(context, dialog);
    home->clearEnhancementResult();
}

// Adds a heading and a row of chips of which one is filled. `selected` sets the first look only
// and onSelect is not called for it, so the caller's value must already match.
TextToolDialog::ChoiceGroup TextToolDialog::addChoiceGroup(const QString& label, const QStringList& names,
                                                           int selected, std::function<void(int)> onSelect) {
    auto* heading = new QLabel(label, m_card);
    heading->setTextFormat(Qt::PlainText);
    heading->setObjectName(QStringLiteral("choiceGroupLabel"));
    m_groupLabels.append(heading);
    m_options->addWidget(heading);
    auto* row = new ChatWrapRow(8, Qt::AlignLeft, m_card);
    // The handlers share one list because each is made before the later chips exist; a copy taken
    // by the first handler would be empty and restyle nothing.
    auto chips = std::make_shared<QList<ZunoButton*>>();
    for (qsizetype index = 0; index < names.size(); ++index) {
        ZunoButton::Options options;
        options.text = names.at(index);
        options.height = kChipHeight;
        options.style = index == selected ? ZunoButtonStyle::filled : ZunoButtonStyle::outlined;
        // Pressing index 2 of four fills that chip, outlines 0, 1 and 3, and then reports 2.
        options.onPressed = [chips, index, onSelect] {
            for (qsizetype other = 0; other < chips->size(); ++other) {
                chips->at(other)->setButtonStyle(other == index ? ZunoButtonStyle::filled
                                                                : ZunoButtonStyle::outlined);
            }
            onSelect(int(index));
        };
        auto* chip = new ZunoButton(options, nullptr);
        chip->setObjectName(QStringLiteral("choiceChip"));
        row->addItem(chip);
        chips->append(chip);
    }
    m_options->addWidget(row);
    return {heading, *chips};
}

void TextToolDialog::run() {
    const QString text = m_field->text();
    // Text of spaces alone starts no run. The trimming is for this test only: the text is sent as
    // typed.
    if (text.trimmed().isEmpty()) {
        return;
    }
    // Set before start, so that a state change made during the call already belongs to this run.
    m_runPending = true;
    detach(start(text));
}

void TextToolDialog::useResult() {
    // Takes the field's text and not the cubit's output, so edits made to the result are kept. It
    // is read before the results are cleared.
    const QString text = m_field->text();
    if (m_onApply) {
        m_onApply(text);
    } else {
        m_home->updatePrefilledInputText(text);
    }
    m_home->clearEnhancementResult();
    finish(QStringLiteral("used"));
}

void TextToolDialog::closeDialog() {
    m_home->clearEnhancementResult();
    finish(QStringLiteral("closed"));
}

// A rewriting tool and a check leave their answers in different parts of the state; rewrites()
// says which one counts as success.
bool TextToolDialog::hasResult(const HomeState& state) const {
    return rewrites() ? state.lastTextEnhancementOutput.has_value()
                      : state.lastHumanizationCheckResult.has_value();
}

void TextToolDialog::render(const HomeState& state) {
    const bool loading = state.isTextEnhancementLoading;
    // The field is locked while loading, so typing cannot collide with the output that will
    // replace its text.
    m_field->setDisabled(loading);
    m_run->setLoading(loading);
    m_run->setText(loading ? m_texts.busyLabel : m_texts.runLabel);
    // The first render after loading settles the run. The flag is lowered at once, so later state
    // changes do not show the same error again.
    if (m_runPending && !loading) {
        m_runPending = false;
        if (hasResult(state)) {
            // From here on outputs count as this dialog's own. A check never sets this, so its
            // field is not overwritten.
            m_ownOutput = rewrites();
        } else {
            GlobalMessageService::show(MessageType::error, state.error);
        }
    }
    // A later run of this dialog may answer after an earlier one: the field shows the last to arrive.
    const std::optional<QString>& output = state.lastTextEnhancementOutput;
    // Only a changed output is written. If "A" arrives and the reader edits it to "AB", the next
    // state change still carries "A", equal to m_shownOutput, and "AB" stays.
    if (m_ownOutput && output && output != m_shownOutput) {
        m_field->setText(*output);
    }
    // Recorded even when the field was not written. A clear empties it too, so the same text
    // arriving afterwards counts as new.
    m_shownOutput = output;
    // The button needs an output of this dialog's own that is still in the state, so a clear hides
    // it again.
    m_useThis->setVisible(rewrites() && m_ownOutput && output.has_value());
    renderExtra(state);
}

// Does nothing by default; an override is called at the end of each render, when the shared
// controls are up to date.
void TextToolDialog::renderExtra(const HomeState&) {}

void TextToolDialog::resizeEvent(QResizeEvent* event) {
    ZunoModalDialog::resizeEvent(event);
    // The card spans the window less its margins, up to its own width.
    m_card->setFixedWidth(std::min(kWidth, width() - 2 * kTextToolWindowMargin));
}

void TextToolDialog::applyTheme() {
    // The title is null until the constructor makes it, and a theme pass before that has nothing
    // to style.
    if (m_title == nullptr) {
        return;
    }
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    QFont titleFont = ZunoContextExtension::font(this, theme.textTheme.titleLarge);
    titleFont.setWeight(QFont::Bold);
    m_title->setFont(titleFont);
    setLabelTextColor(m_title, theme.colorScheme.onSurface);
    QFont groupFont = ZunoContextExtension::font(this, theme.textTheme.labelLarge);
    groupFont.setWeight(QFont::DemiBold);
    // Headings are styled from this list, so a group added after finishSetUp waits for the next
    // theme pass. The const view keeps the loop from detaching the list.
    for (QLabel* label : std::as_const(m_groupLabels)) {
        label->setFont(groupFont);
        setLabelTextColor(label, theme.colorScheme.onSurface);
    }
    update();
}
