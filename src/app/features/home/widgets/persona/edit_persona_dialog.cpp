/*
 * Builds the persona editing card once, then rebuilds its context list from the cubit's state on
 * every state change. The persona passed in serves as a snapshot that supplies the id and the name
 * as it was on opening, while the contexts are read from the current state. Buttons and icons
 * start cubit calls as detached tasks and don't touch the list themselves; the resulting state
 * change comes back through render. Theming runs again after each rebuild because the lines are
 * new widgets.
 */
#include "features/home/widgets/persona/edit_persona_dialog.h"

#include "features/home/cubit/context_cubit.h"
#include "features/home/cubit/persona_cubit.h"
#include "features/home/widgets/persona/context_chip.h"
#include "features/home/widgets/persona/context_search_dialog.h"
#include "features/home/widgets/persona/persona_add_button.h"

#include "core/errors/detached_task.h"
#include "shared/services/dialogs.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_alert_dialog.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_focus_node.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "shared/widgets/zuno_text_field.h"
#include "start/theme/zuno_context_extension.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Space between the card's edge and its contents; the top gets 8 more, so 20 in all.
constexpr int kEditPersonaPadding = 12;
constexpr double kEditPersonaButtonHeight = 52;

}  // namespace

// The widgets are created before the state is connected and first rendered, since render and
// applyTheme use them without checking each one.
EditPersonaDialog::EditPersonaDialog(PersonaModel persona, std::shared_ptr<PersonaCubit> personas,
                                     std::shared_ptr<ContextCubit> contexts, QWidget* parent)
    : ZunoModalDialog(parent),
      m_opened(std::move(persona)),
      m_personas(std::move(personas)),
      m_contexts(std::move(contexts)) {
    setObjectName(QStringLiteral("editPersonaDialog"));
    setWindowTitle(QStringLiteral("Edit Persona"));

    auto* outer = new QVBoxLayout(this);
    outer->setAlignment(Qt::AlignCenter);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("dialogCard"));
    m_card->setMaximumSize(kMaxWidth, kMaxHeight);
    // With kMaxWidth at 500 this comes to 360; the qMin keeps the minimum from passing the maximum
    // if kMaxWidth is ever set lower.
    m_card->setMinimumWidth(qMin(kMaxWidth, 360));
    outer->addWidget(m_card, 0, Qt::AlignCenter);
    auto* cardColumn = new QVBoxLayout(m_card);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    // The contents sit in a body of their own inside the card, so render can hide all of them at
    // once while the card itself stays.
    m_body = new QWidget(m_card);
    cardColumn->addWidget(m_body);

    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(kEditPersonaPadding, kEditPersonaPadding + 8, kEditPersonaPadding,
                               kEditPersonaPadding);
    column->setSpacing(12);
    m_title = new QLabel(QStringLiteral("Edit Persona"), m_body);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("editPersonaTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);

    ZunoTextField::Options nameOptions;
    nameOptions.hintText = QStringLiteral("Persona Name");
    m_nameField = new ZunoTextField(nameOptions, nullptr, m_body);
    m_nameField->setObjectName(QStringLiteral("personaNameField"));
    // The field is filled only here. A later state change rebuilds the contexts but leaves the
    // name alone, so typing isn't lost when a context is added or removed.
    m_nameField->setText(m_opened.name);
    column->addWidget(m_nameField);

    auto* headingRow = new QHBoxLayout;
    m_contextsHeading = new QLabel(QStringLiteral("Knowledge & Contexts"), m_body);
    m_contextsHeading->setTextFormat(Qt::PlainText);
    m_contextsHeading->setObjectName(QStringLiteral("contextsHeading"));
    headingRow->addWidget(m_contextsHeading, 1);
    // Passing the persona's id makes the search dialog store the new context with this persona.
    // Nothing is read back from that dialog; the new line appears when the cubit reports its
    // changed state.
    m_addContext = new PersonaAddButton(
        18, QMargins(4, 4, 4, 4),
        [this] { detach(ContextSearchDialog::open(this, m_contexts, m_personas, m_opened.id)); }, m_body);
    m_addContext->setObjectName(QStringLiteral("addPersonaContextButton"));
    m_addContext->setToolTip(QStringLiteral("Add a knowledge context"));
    headingRow->addWidget(m_addContext);
    column->addLayout(headingRow);

    m_contextScroll = new QScrollArea(m_body);
    QScrollArea* scroll = m_contextScroll;
    scroll->setObjectName(QStringLiteral("personaContextsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so long names and previews are elided in their
    // lines instead of asking for a horizontal scroll.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only lays out its controls, which take the focus themselves; it scrolls to the focused one.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    auto* listContent = new QWidget;
    listContent->setAutoFillBackground(false);
    m_contextList = new QVBoxLayout(listContent);
    m_contextList->setContentsMargins(0, 0, 0, 0);
    m_contextList->setSpacing(0);
    scroll->setWidget(listContent);
    // The scroll area fills its widget by default; the lines sit on the card.
    listContent->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    m_noContexts = new QLabel(QStringLiteral("No contexts added yet."), m_body);
    m_noContexts->setTextFormat(Qt::PlainText);
    m_noContexts->setObjectName(QStringLiteral("noContextsText"));
    column->addWidget(m_noContexts);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    ZunoButton::Options deleteOptions;
    deleteOptions.text = QStringLiteral("Delete Persona");
    deleteOptions.height = kEditPersonaButtonHeight;
    deleteOptions.style = ZunoButtonStyle::outlined;
    deleteOptions.onPressed = [this] { detach(deletePersona()); };
    m_deleteButton = new ZunoButton(deleteOptions, m_body);
    m_deleteButton->setObjectName(QStringLiteral("deletePersonaButton"));
    buttons->addWidget(m_deleteButton, 1);
    ZunoButton::Options saveOptions;
    saveOptions.text = QStringLiteral("Save & Close");
    saveOptions.height = kEditPersonaButtonHeight;
    saveOptions.onPressed = [this] { save(); };
    m_saveButton = new ZunoButton(saveOptions, m_body);
    m_saveButton->setObjectName(QStringLiteral("savePersonaButton"));
    buttons->addWidget(m_saveButton, 1);
    column->addLayout(buttons);

    CubitBase* holder = m_personas.get();
    // The dialog is the connection's context object, so the connection ends with it and the lambda
    // can't run on a destroyed dialog.
    connect(holder, &CubitBase::stateChanged, this, [this] { render(m_personas->state()); });
    render(m_personas->state());
    // Needed besides the call inside render, which returns before theming when the persona isn't
    // in the state.
    applyTheme();
}

// The persona and both cubits are taken by value, so the coroutine holds its own until it moves
// them into the dialog. The text that Dialogs::show yields is dropped; a caller learns only that
// the dialog has closed.
QCoro::Task<> EditPersonaDialog::open(QWidget* context, PersonaModel persona,
                                      std::shared_ptr<PersonaCubit> personas,
                                      std::shared_ptr<ContextCubit> contexts) {
    auto* dialog = new EditPersonaDialog(std::move(persona), std::move(personas), std::move(contexts));
    QCoro::Task<QString> shown = Dialogs::show(context, dialog);
    co_await std::move(shown);
}

// Compares the trimmed field with the name as it was on opening, so " Ada " counts as unchanged
// for a persona opened as "Ada". A blank or unchanged name, or a persona that has left the state,
// stores nothing, yet the dialog closes all the same.
void EditPersonaDialog::save() {
    const QString name = m_nameField->text().trimmed();
    const QList<PersonaModel>& personas = m_personas->state().personas;
    const auto current = std::find_if(personas.begin(), personas.end(), [this](const PersonaModel& persona) {
        return persona.id == m_opened.id;
    });
    if (!name.isEmpty() && name != m_opened.name && current != personas.end()) {
        // Copies the persona from the state rather than from m_opened, whose contexts date from
        // opening; storing that snapshot would undo context changes made while the dialog was
        // open.
        PersonaModel renamed = *current;
        renamed.name = name;
        detach(m_personas->updatePersona(std::move(renamed)));
    }
    finish(QStringLiteral("saved"));
}

// Suspends while the confirmation is open, then starts the deletion and closes without waiting for
// it to finish.
QCoro::Task<> EditPersonaDialog::deletePersona() {
    // The dialog may be destroyed while the question is open, and this guarded pointer then turns
    // null.
    QPointer self(this);
    auto* confirm = new ZunoAlertDialog({.objectName = QStringLiteral("deletePersonaConfirmDialog"),
                                         .iconGlyph = QStringLiteral("\u26A0"),
                                         .iconRole = QStringLiteral("warning"),
                                         .title = QStringLiteral("Delete Persona"),
                                         .actions = {{QStringLiteral("cancel"), QStringLiteral("Cancel")},
                                                     {QStringLiteral("delete"), QStringLiteral("Delete"),
                                                      ZunoContextExtension::colorScheme(this).error}}});
    // Names the persona as it was on opening; an edit still unsaved in the name field doesn't show
    // here.
    confirm->addText(
        QStringLiteral("Delete \u201c%1\u201d and its knowledge contexts? This cannot be undone.")
            .arg(m_opened.name));
    QCoro::Task<QString> asking = Dialogs::show(this, confirm);
    const QString answer = co_await std::move(asking);
    // The guard is tested first, since no member may be touched once the dialog is gone. Only the
    // "delete" action goes on; any other answer leaves the persona and this dialog as they are.
    if (!self || answer != QLatin1String("delete")) {
        co_return;
    }
    detach(m_personas->deletePersona(m_opened.id));
    finish(QStringLiteral("deleted"));
}

// Leaves the list untouched; the line disappears when the cubit's state change makes render
// rebuild it.
void EditPersonaDialog::removeContext(const QString& contextId) {
    detach(m_personas->removeContextFromPersona(m_opened.id, contextId));
}

// Builds one line: kind icon, name over preview, remove icon. It has no parent until render adds
// it to the list's layout. The two labels are also recorded in m_contextNames and
// m_contextPreviews, which is how applyTheme finds them, so render must clear those lists before
// building new lines.
QWidget* EditPersonaDialog::contextLine(const ContextModel& context) {
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("personaContextLine"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(10);
    ZunoSVGIcon::Options kindIcon;
    kindIcon.size = 20;
    kindIcon.glyph = ContextChip::glyphOf(context.type);
    auto* kind = new ZunoSVGIcon(kindIcon, line);
    kind->setObjectName(QStringLiteral("personaContextKindIcon"));
    row->addWidget(kind);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new ElidedLabel(context.name, 1, line);
    name->setObjectName(QStringLiteral("personaContextName"));
    texts->addWidget(name);
    // Takes only the text before the first line break: content "Intro\nDetails" previews as
    // "Intro", and content without a break is taken whole, then elided to one line.
    auto* preview = new ElidedLabel(context.content.section(QLatin1Char('\n'), 0, 0), 1, line);
    preview->setObjectName(QStringLiteral("personaContextPreview"));
    texts->addWidget(preview);
    row->addLayout(texts, 1);
    m_contextNames.append(name);
    m_contextPreviews.append(preview);

    ZunoSVGIcon::Options removeIcon;
    removeIcon.size = 20;
    removeIcon.glyph = ZunoGlyph::deleteOutline;
    removeIcon.cursor = Qt::PointingHandCursor;
    // The tap handler outlives this call and the state the reference points into, so it keeps its
    // own copy of the id.
    const QString contextId = context.id;
    removeIcon.onTap = [this, contextId] { removeContext(contextId); };
    auto* remove = new ZunoSVGIcon(removeIcon, line);
    remove->setObjectName(QStringLiteral("removePersonaContextButton"));
    remove->setToolTip(QStringLiteral("Remove"));
    row->addWidget(remove);
    return line;
}

// Throws away all lines and builds them anew from the persona's present contexts. With the persona
// gone from the state it hides the body, clears the list and stops there.
void EditPersonaDialog::render(const PersonaState& state) {
    const auto current =
        std::find_if(state.personas.begin(), state.personas.end(),
                     [this](const PersonaModel& persona) { return persona.id == m_opened.id; });
    m_body->setVisible(current != state.personas.end());
    // A remove icon's own tap may be what changed the state, so the lines go once its press is handled.
    while (QLayoutItem* item = m_contextList->takeAt(0)) {
        // The closing stretch is an item without a widget, so only its layout item is deleted.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands the item over to the caller, and deleting it doesn't delete the widget it
        // held.
        delete item;
    }
    // These lists point at widgets now waiting for deletion; keeping them would let a later
    // applyTheme reach freed labels and dividers.
    m_contextNames.clear();
    m_contextPreviews.clear();
    m_dividers.clear();
    if (current == state.personas.end()) {
        return;
    }
    for (qsizetype index = 0; index < current->contexts.size(); ++index) {
        // Dividers go only between lines: three contexts get two, ahead of the second and the
        // third.
        if (index > 0) {
            auto* divider = new QWidget;
            divider->setObjectName(QStringLiteral("personaContextDivider"));
            divider->setFixedHeight(1);
            divider->setAutoFillBackground(true);
            m_dividers.append(divider);
            m_contextList->addWidget(divider);
        }
        m_contextList->addWidget(contextLine(current->contexts.at(index)));
    }
    // Takes up spare height, so the lines stay together at the top.
    m_contextList->addStretch();
    m_noContexts->setVisible(current->contexts.isEmpty());
    m_contextScroll->setVisible(!current->contexts.isEmpty());
    // Must come before the list is measured: the new labels get their fonts here, and the size
    // hint read below depends on them.
    applyTheme();
    // The list takes the room its lines need, up to what leaves the card within its height; past that it
    // scrolls.
    const int listHeight = m_contextScroll->widget()->sizeHint().height();
    // A content height of 200 gives a list of 200; one of 500 is held at kMaxListHeight, 320, and
    // scrolls.
    m_contextScroll->setFixedHeight(qMin(listHeight, kMaxListHeight));
}

void EditPersonaDialog::applyTheme() {
    // The save button is the last of the widgets to be created, so once it exists the others used
    // below do too. An earlier call has nothing complete to style.
    if (m_saveButton == nullptr) {
        return;
    }
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& texts = ZunoContextExtension::textTheme(this);
    m_title->setFont(ZunoContextExtension::font(this, texts.titleLarge));
    setLabelTextColor(m_title, colors.onSurface);
    m_contextsHeading->setFont(ZunoContextExtension::font(this, texts.titleSmall));
    setLabelTextColor(m_contextsHeading, colors.onSurface);
    m_addContext->label()->setFont(ZunoContextExtension::font(this, texts.labelLarge));
    setLabelTextColor(m_addContext->label(), colors.primary);
    m_addContext->glyph()->setColor(colors.primary);
    m_noContexts->setFont(ZunoContextExtension::font(this, texts.bodySmall));
    setLabelTextColor(m_noContexts, colors.onSurfaceVariant);
    QFont nameFont = ZunoContextExtension::font(this, texts.bodyMedium);
    nameFont.setWeight(QFont::DemiBold);
    QFont previewFont = ZunoContextExtension::font(this, texts.bodySmall);
    previewFont.setWeight(QFont::Normal);
    for (QLabel* name : std::as_const(m_contextNames)) {
        name->setFont(nameFont);
        setLabelTextColor(name, colors.onSurface);
    }
    for (QLabel* preview : std::as_const(m_contextPreviews)) {
        preview->setFont(previewFont);
        setLabelTextColor(preview, colors.onSurfaceVariant);
    }
    // The icons are looked up by object name, so these two names must match the ones set in
    // contextLine. Icons of old lines awaiting deletion may be found as well; colouring them does
    // no harm.
    for (auto* icon : m_body->findChildren<ZunoSVGIcon*>(QStringLiteral("personaContextKindIcon"))) {
        icon->setColor(colors.primary);
    }
    for (auto* icon : m_body->findChildren<ZunoSVGIcon*>(QStringLiteral("removePersonaContextButton"))) {
        icon->setColor(colors.error);
    }
    for (QWidget* divider : std::as_const(m_dividers)) {
        // A divider has no painting of its own: its automatic background fill uses the palette's
        // Window colour.
        QPalette palette = divider->palette();
        palette.setColor(QPalette::Window, colors.outlineVariant);
        divider->setPalette(palette);
    }
    update();
}
