/*
 * Builds a modal card that gathers a name and one source, either a link or pasted text, and hands
 * both to a shared PersonaCubit. The two source fields exist for the dialog's whole life; one
 * flag, m_linkMode, decides which is visible, which mode button is filled and which field is read.
 * The constructor makes the widgets before it calls render() and applyTheme(), because both reach
 * into them. createPersona() checks the input, starts the storing as a detached task and closes at
 * once, so no result comes back here.
 */
#include "features/home/widgets/persona/add_persona_dialog.h"

#include "features/home/cubit/persona_cubit.h"

#include "core/errors/detached_task.h"
#include "core/helpers/text_shortening.h"
#include "shared/services/dialogs.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_focus_node.h"
#include "shared/widgets/zuno_text_field.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kAddPersonaPadding = 12;
constexpr double kAddPersonaButtonHeight = 52;

}  // namespace

AddPersonaDialog::AddPersonaDialog(std::shared_ptr<PersonaCubit> personas, QWidget* parent)
    : ZunoModalDialog(parent), m_personas(std::move(personas)) {
    setObjectName(QStringLiteral("addPersonaDialog"));
    setWindowTitle(QStringLiteral("Create Persona"));

    auto* outer = new QVBoxLayout(this);
    outer->setAlignment(Qt::AlignCenter);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("dialogCard"));
    m_card->setMaximumWidth(kMaxWidth);
    // With kMaxWidth at 500 this gives 360. The qMin keeps the minimum from passing the maximum
    // should kMaxWidth ever be set below 360.
    m_card->setMinimumWidth(qMin(kMaxWidth, 360));
    outer->addWidget(m_card, 0, Qt::AlignCenter);

    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(kAddPersonaPadding, kAddPersonaPadding + 8, kAddPersonaPadding,
                               kAddPersonaPadding);
    column->setSpacing(12);
    m_title = new QLabel(QStringLiteral("Create Persona"), m_card);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("addPersonaTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);

    ZunoTextField::Options nameOptions;
    nameOptions.hintText = QStringLiteral("Persona Name (e.g. \"LinkedIn Expert\")");
    m_nameField = new ZunoTextField(nameOptions, nullptr, m_card);
    m_nameField->setObjectName(QStringLiteral("personaNameField"));
    column->addWidget(m_nameField);

    auto* modes = new QHBoxLayout;
    modes->setSpacing(6);
    // The two buttons differ in the flag they pass to setLinkMode(), and an equal stretch of 1
    // makes them share the row's width.
    const auto modeButton = [this, modes](const QString& objectName, const QString& text, bool linkMode) {
        ZunoButton::Options options;
        options.text = text;
        options.height = kAddPersonaButtonHeight;
        options.onPressed = [this, linkMode] { setLinkMode(linkMode); };
        auto* button = new ZunoButton(options, m_card);
        button->setObjectName(objectName);
        modes->addWidget(button, 1);
        return button;
    };
    m_urlModeButton = modeButton(QStringLiteral("fromUrlButton"), QStringLiteral("From URL"), true);
    m_textModeButton = modeButton(QStringLiteral("fromTextButton"), QStringLiteral("From Text"), false);
    column->addLayout(modes);

    ZunoTextField::Options urlOptions;
    urlOptions.hintText = QStringLiteral("Paste URL here...");
    m_urlField = new ZunoTextField(urlOptions, nullptr, m_card);
    m_urlField->setObjectName(QStringLiteral("personaUrlField"));
    column->addWidget(m_urlField);
    ZunoTextField::Options textOptions;
    textOptions.hintText = QStringLiteral("Paste text content here...");
    textOptions.maxLines = 5;
    m_textField = new ZunoTextField(textOptions, nullptr, m_card);
    m_textField->setObjectName(QStringLiteral("personaTextField"));
    column->addWidget(m_textField);

    column->addSpacing(4);
    ZunoButton::Options createOptions;
    createOptions.text = QStringLiteral("Create");
    createOptions.height = kAddPersonaButtonHeight;
    createOptions.onPressed = [this] { createPersona(); };
    auto* create = new ZunoButton(createOptions, m_card);
    create->setObjectName(QStringLiteral("createPersonaButton"));
    column->addWidget(create);

    // Sets the first look from m_linkMode, which starts as true, so the dialog opens on the link
    // field. It must follow the making of both mode buttons and both source fields.
    render();
    applyTheme();
}

QCoro::Task<> AddPersonaDialog::open(QWidget* context, std::shared_ptr<PersonaCubit> personas) {
    QCoro::Task<QString> shown = Dialogs::show(context, new AddPersonaDialog(std::move(personas)));
    // The text the dialog finishes with is awaited and dropped, so a caller learns that the dialog
    // has closed but not whether a persona was made.
    co_await std::move(shown);
}

// Switching changes visibility and button styles but clears nothing, so text typed in one mode is
// still there on return to it.
void AddPersonaDialog::setLinkMode(bool linkMode) {
    m_linkMode = linkMode;
    render();
}

void AddPersonaDialog::createPersona() {
    const QString name = m_nameField->text().trimmed();
    // Reads the field of the current mode alone; text left in the hidden field is ignored.
    // Trimming first makes input of nothing but spaces count as empty.
    const QString source = (m_linkMode ? m_urlField : m_textField)->text().trimmed();
    if (name.isEmpty() || source.isEmpty()) {
        return;
    }
    // A link goes into the description whole, however long it is, while pasted text is shortened
    // with kDescriptionLength, 50, as both limits.
    const QString description = m_linkMode ? QStringLiteral("Persona based on content from ") + source
                                           : shortenText(source, kDescriptionLength, kDescriptionLength);
    // The context receives the full trimmed source; only the description is shortened.
    const ContextModel initialSource =
        ContextModel::create(source, QStringLiteral("Initial Source"), description,
                             m_linkMode ? ContextType::url : ContextType::text);
    detach(m_personas->addPersona(name, description, {initialSource}));
    finish(QStringLiteral("created"));
}

void AddPersonaDialog::render() {
    m_urlModeButton->setButtonStyle(m_linkMode ? ZunoButtonStyle::filled : ZunoButtonStyle::outlined);
    m_textModeButton->setButtonStyle(m_linkMode ? ZunoButtonStyle::outlined : ZunoButtonStyle::filled);
    m_urlField->setVisible(m_linkMode);
    m_textField->setVisible(!m_linkMode);
}

void AddPersonaDialog::applyTheme() {
    // m_title is null until the constructor has made it, so a call before then does nothing. The
    // constructor's last line applies the theme once the parts exist.
    if (m_title == nullptr) {
        return;
    }
    const ZunoTextTheme& texts = ZunoContextExtension::textTheme(this);
    m_title->setFont(ZunoContextExtension::font(this, texts.titleLarge));
    // Starts from the label's own palette so that changing the text colour leaves its other roles
    // as they were.
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, ZunoContextExtension::colorScheme(this).onSurface);
    m_title->setPalette(palette);
    update();
}
