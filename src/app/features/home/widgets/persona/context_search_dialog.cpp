/*
 * Collects a link, a text or a picked file and turns it into a context for the chat, a persona or
 * both. The choices live in m_kind, m_content, m_pickedFile and m_fileRefusal; handlers change
 * these and call render(), which lays out the parts the current kind needs. The widgets are made
 * once and reused across tabs. addToContext() checks the input, awaits the analysis by
 * ContextCubit, passes the result on and closes the dialog. Picking and adding are coroutines that
 * can outlive the dialog, so both watch it through a QPointer.
 */
#include "features/home/widgets/persona/context_search_dialog.h"

#include "features/home/cubit/context_cubit.h"
#include "features/home/cubit/persona_cubit.h"

#include "core/errors/detached_task.h"
#include "core/helpers/log_helper.h"
#include "core/services/file_picker.h"
#include "shared/services/dialogs.h"
#include "shared/utils/plain_tool_tip.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_card.h"
#include "shared/widgets/zuno_focus_node.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "shared/widgets/zuno_text_field.h"
#include "start/theme/colors_extension.h"
#include "start/theme/zuno_context_extension.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kContextDialogMargin = 24;
constexpr int kContextDialogWindowInset = 16;
constexpr int kPickTileSide = 120;

// Uses units of 1024 bytes with one decimal at any size: 1536 bytes read "1.5 KB" and an empty
// file "0.0 KB".
QString contextFileSizeText(qint64 bytes) {
    return QString::number(double(bytes) / 1024, 'f', 1) + QStringLiteral(" KB");
}

// What reading a picked file for a context gave.
struct ContextFileText {
    // With text, the content is in the text field and reason is empty; the other two outcomes
    // leave text empty and fill reason. Refused means the content broke a rule, unreadable that
    // the file could not be opened. Callers treat them differently: a refused file is dropped, an
    // unreadable one can still be added by its path.
    enum class Outcome { text, refused, unreadable };
    Outcome outcome = Outcome::text;
    QString text;
    /// Why a file was refused, shown in the dialog; or why it could not be read, for the log.
    QString reason;
};

// Runs when a file is picked and again when it is added, so both steps apply the same rules. The
// order is open, size, then encoding, which keeps an oversized file from being read whole or
// decoded.
ContextFileText readContextFileText(const QString& path, const QString& name) {
    using Outcome = ContextFileText::Outcome;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {Outcome::unreadable, {}, file.errorString()};
    }
    // Built before the checks because two of them return it. Passing both values to one arg() call
    // fills the places in a single pass, so a file name that itself contains "%2" is shown as it
    // is.
    const ContextFileText tooLarge{
        Outcome::refused,
        {},
        QStringLiteral(
            "\u201c%1\u201d is larger than %2, so it cannot be added. Pick a text file of at most %2.")
            .arg(name, contextFileSizeText(ContextSearchDialog::kMaxFileBytes))};
    // Turns away a file that already reports too many bytes before any of it is read. A size equal
    // to the cap is accepted.
    if (file.size() > ContextSearchDialog::kMaxFileBytes) {
        return tooLarge;
    }
    // Read one byte past the cap: a device or a growing file may report a smaller size than it gives.
    const QByteArray bytes = file.read(ContextSearchDialog::kMaxFileBytes + 1);
    if (bytes.size() > ContextSearchDialog::kMaxFileBytes) {
        return tooLarge;
    }
    // Stateless makes a character cut off at the end of the bytes an error, instead of something
    // kept for a next call that never comes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Storing the result in a QString is what runs the decoding, so hasError() is meaningful only
    // after this line.
    QString text = decoder.decode(bytes);
    // A zero byte is valid UTF-8 and raises no decoding error, so it needs its own test to catch
    // binary data. An empty file passes both tests and gives empty text.
    if (bytes.contains('\0') || decoder.hasError()) {
        return {Outcome::refused,
                {},
                QStringLiteral("\u201c%1\u201d is not a text file, so it cannot be added. Pick a UTF-8 text "
                               "file such as txt, md or code.")
                    .arg(name)};
    }
    return {Outcome::text, std::move(text), {}};
}

QLabel* contextDialogLabel(const QString& objectName, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // File names and refusal messages are shown through these labels; plain text keeps any markup
    // in a name from being interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(objectName);
    return label;
}

ZunoSVGIcon* contextDialogIcon(ZunoGlyph glyph, double size, QWidget* parent) {
    ZunoSVGIcon::Options options;
    options.size = size;
    options.glyph = glyph;
    return new ZunoSVGIcon(options, parent);
}

}  // namespace

ContextSearchDialog::ContextSearchDialog(std::shared_ptr<ContextCubit> contexts,
                                         std::shared_ptr<PersonaCubit> personas,
                                         std::optional<QString> personaId, QWidget* parent)
    : ZunoModalDialog(parent),
      m_contexts(std::move(contexts)),
      m_personas(std::move(personas)),
      m_personaId(std::move(personaId)) {
    setObjectName(QStringLiteral("contextSearchDialog"));
    setWindowTitle(QStringLiteral("Add Context"));

    auto* outer = new QVBoxLayout(this);
    outer->setAlignment(Qt::AlignCenter);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("dialogCard"));
    m_card->setMaximumSize(kMaxWidth, kMaxHeight);
    outer->addWidget(m_card, 0, Qt::AlignCenter);

    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(kContextDialogMargin, 20, kContextDialogMargin, 20);
    column->setSpacing(14);
    m_title = contextDialogLabel(QStringLiteral("contextDialogTitle"), QStringLiteral("Add Context"), m_card);
    column->addWidget(m_title);

    buildTabs(column);
    m_page = new QVBoxLayout;
    m_page->setSpacing(10);
    column->addLayout(m_page);
    // These two calls make the page's parts as children of the card but place none of them in
    // m_page. That is left to render(), which has to run after both.
    buildFields();
    buildFileParts();

    ZunoButton::Options addOptions;
    addOptions.text = QStringLiteral("Add to Context");
    addOptions.height = 48;
    addOptions.onPressed = [this] { detach(addToContext()); };
    m_addButton = new ZunoButton(addOptions, m_card);
    m_addButton->setObjectName(QStringLiteral("addToContextButton"));
    column->addWidget(m_addButton);

    render();
    applyTheme();
}

void ContextSearchDialog::buildTabs(QVBoxLayout* column) {
    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(8);
    // Each tab carries its kind in its press handler, so selectKind() is the one place where a
    // press changes the page.
    const auto makeTab = [this, tabs](const QString& objectName, const QString& text, ZunoGlyph glyph,
                                      ContextType kind) {
        ZunoButton::Options options;
        options.text = text;
        options.icon = glyph;
        options.iconSize = 18;
        options.height = 40;
        options.onPressed = [this, kind] { selectKind(kind); };
        auto* tab = new ZunoButton(options, m_card);
        tab->setObjectName(objectName);
        tabs->addWidget(tab, 1);
        return tab;
    };
    m_linkTab = makeTab(QStringLiteral("linkTab"), QStringLiteral("Link"), ZunoGlyph::link, ContextType::url);
    m_textTab =
        makeTab(QStringLiteral("textTab"), QStringLiteral("Text"), ZunoGlyph::textFields, ContextType::text);
    m_fileTab =
        makeTab(QStringLiteral("fileTab"), QStringLiteral("File"), ZunoGlyph::document, ContextType::file);
    column->addLayout(tabs);
}

void ContextSearchDialog::buildFields() {
    ZunoTextField::Options nameOptions;
    nameOptions.hintText = QStringLiteral("Name (Optional)");
    m_nameField = new ZunoTextField(nameOptions, nullptr, m_card);
    m_nameField->setObjectName(QStringLiteral("contextNameField"));

    ZunoTextField::Options urlOptions;
    urlOptions.hintText = QStringLiteral("Paste URL");
    // The link field and the content field both write to m_content, so what is typed on one page
    // is carried to the other when the tab changes.
    urlOptions.onChanged = [this](const QString& text) { m_content = text; };
    urlOptions.onSubmitted = [this] { detach(addToContext()); };
    m_urlField = new ZunoTextField(urlOptions, nullptr, m_card);
    m_urlField->setObjectName(QStringLiteral("contextUrlField"));
    m_searchNote = contextDialogLabel(QStringLiteral("contextSearchNote"),
                                      QStringLiteral("Search features coming soon..."), m_card);

    ZunoTextField::Options contentOptions;
    contentOptions.hintText = QStringLiteral("Paste Content");
    contentOptions.maxLines = 10;
    contentOptions.onChanged = [this](const QString& text) { m_content = text; };
    m_contentField = new ZunoTextField(contentOptions, nullptr, m_card);
    m_contentField->setObjectName(QStringLiteral("contextContentField"));
}

void ContextSearchDialog::buildFileParts() {
    auto* tileContent = new QWidget;
    auto* tileColumn = new QVBoxLayout(tileContent);
    tileColumn->setAlignment(Qt::AlignCenter);
    tileColumn->addWidget(contextDialogIcon(ZunoGlyph::document, 32, tileContent), 0, Qt::AlignHCenter);
    m_pickLabel =
        contextDialogLabel(QStringLiteral("pickFileLabel"), QStringLiteral("Pick File"), tileContent);
    tileColumn->addWidget(m_pickLabel, 0, Qt::AlignHCenter);
    // The whole tile acts as the button: a press starts pickFile() as a detached task.
    m_pickTile = new ZunoCard(
        tileContent, [this] { detach(pickFile()); }, std::nullopt, std::nullopt, m_card);
    m_pickTile->setObjectName(QStringLiteral("pickFileTile"));
    m_pickTile->setFixedSize(kPickTileSide, kPickTileSide);
    m_pickTile->setCursor(Qt::PointingHandCursor);
    m_fileNote = contextDialogLabel(QStringLiteral("contextFileNote"),
                                    QStringLiteral("Supports text-based files (txt, md, code)"), m_card);

    auto* boxContent = new QWidget;
    auto* boxRow = new QHBoxLayout(boxContent);
    boxRow->setContentsMargins(12, 10, 8, 10);
    boxRow->setSpacing(10);
    boxRow->addWidget(contextDialogIcon(ZunoGlyph::document, 24, boxContent));
    auto* fileText = new QVBoxLayout;
    fileText->setSpacing(2);
    // The name and size start empty. render() fills in the size and applyTheme() the name, which
    // has to be cut to the card's width.
    m_pickedName = contextDialogLabel(QStringLiteral("pickedFileName"), QString(), boxContent);
    m_pickedSize = contextDialogLabel(QStringLiteral("pickedFileSize"), QString(), boxContent);
    fileText->addWidget(m_pickedName);
    fileText->addWidget(m_pickedSize);
    boxRow->addLayout(fileText, 1);
    ZunoSVGIcon::Options removeIcon;
    removeIcon.size = 20;
    removeIcon.glyph = ZunoGlyph::close;
    removeIcon.onTap = [this] { removePickedFile(); };
    removeIcon.cursor = Qt::PointingHandCursor;
    auto* remove = new ZunoSVGIcon(removeIcon, boxContent);
    remove->setObjectName(QStringLiteral("removePickedFileButton"));
    remove->setToolTip(QStringLiteral("Remove"));
    boxRow->addWidget(remove);
    m_pickedBox = new ZunoCard(boxContent, {}, std::nullopt, std::nullopt, m_card);
    m_pickedBox->setObjectName(QStringLiteral("pickedFileBox"));

    m_refusalText = contextDialogLabel(QStringLiteral("fileRefusalText"), QString(), m_card);
    // A refusal is a full sentence or two with the file's name in it, so it has to wrap to fit the
    // card.
    m_refusalText->setWordWrap(true);
}

QCoro::Task<> ContextSearchDialog::open(QWidget* context, std::shared_ptr<ContextCubit> contexts,
                                        std::shared_ptr<PersonaCubit> personas,
                                        std::optional<QString> personaId) {
    auto* dialog = new ContextSearchDialog(std::move(contexts), std::move(personas), std::move(personaId));
    QCoro::Task<QString> shown = Dialogs::show(context, dialog);
    // Waits for the closing and drops the result text, so the caller cannot tell an added context
    // from a cancelled dialog.
    co_await std::move(shown);
}

QWidget* ContextSearchDialog::card() const {
    return m_card;
}

// Changes the page and nothing else: typed text, a picked file and a refusal survive a visit to
// another tab.
void ContextSearchDialog::selectKind(ContextType kind) {
    m_kind = kind;
    render();
}

QCoro::Task<> ContextSearchDialog::pickFile() {
    // The dialog may be closed while the file picker is open. The pointer then turns null, and the
    // check after the await returns before any member is touched.
    QPointer self(this);
    QCoro::Task<QStringList> picking = FilePicker::pick(FilePicker::Kind::anyFile, false);
    const QStringList paths = co_await std::move(picking);
    // A cancelled picker gives an empty list and leaves an earlier pick, or an earlier refusal, as
    // it was.
    if (!self || paths.isEmpty()) {
        co_return;
    }
    const QFileInfo info(paths.first());
    // Used here just to judge the file. The text is not kept, because addToContext() reads the
    // file again.
    const ContextFileText read = readContextFileText(info.filePath(), info.fileName());
    if (read.outcome == ContextFileText::Outcome::refused) {
        // A refused file also clears the file picked before it, so the message never stands beside
        // a file it is not about.
        m_pickedFile.reset();
        m_fileRefusal = read.reason;
        render();
        co_return;
    }
    m_fileRefusal.clear();
    // Reached for an unreadable file too, which therefore counts as picked. The size is the one at
    // this moment and is used for display.
    m_pickedFile = PickedFile{info.filePath(), info.fileName(), info.size()};
    // Offers the file name as the context's name but leaves a name already in the field, whether
    // typed or filled in by an earlier pick.
    if (m_nameField->text().isEmpty()) {
        m_nameField->setText(info.fileName());
    }
    render();
}

void ContextSearchDialog::removePickedFile() {
    // The name field is left alone, so a name filled in from the file remains after the file is
    // removed.
    m_pickedFile.reset();
    render();
}

// Works in three stages: checks that may return with the dialog still usable, the awaited
// analysis, then handing the result to the cubits. After the await it uses locals, touching the
// dialog again only behind the QPointer.
QCoro::Task<> ContextSearchDialog::addToContext() {
    // Enter in the link field and the add button both lead here, so a second press during the
    // analysis must not add the context twice.
    if (m_adding) {
        co_return;
    }
    // A copy taken before the wait. If another persona is selected while the analysis runs, the
    // context still goes to the one selected when the user pressed the button.
    const std::optional<PersonaModel> selectedAtStart = m_personas->state().selectedPersona;
    QString content = m_content.trimmed();
    if (m_kind == ContextType::file) {
        if (!m_pickedFile) {
            co_return;
        }
        // The file may have grown, changed or gone since it was picked, so it is read and judged
        // again and the present content is what gets added.
        const ContextFileText read = readContextFileText(m_pickedFile->path, m_pickedFile->name);
        switch (read.outcome) {
            case ContextFileText::Outcome::text:
                content = read.text;
                break;
            case ContextFileText::Outcome::refused:
                // Goes back to the pick tile with the reason shown. m_adding is not yet set here,
                // so another file can be picked and added.
                m_pickedFile.reset();
                m_fileRefusal = read.reason;
                render();
                co_return;
            case ContextFileText::Outcome::unreadable:
                logDebug(QStringLiteral("Error reading file: ") + read.reason);
                // A file that cannot be opened still becomes a context; its content is then the
                // path and a note, not the file's text.
                content = QStringLiteral("File Path: ") + m_pickedFile->path +
                          QStringLiteral("\n(Content could not be read as text)");
                break;
        }
    } else if (content.isEmpty()) {
        co_return;
    }
    const QString typedName = m_nameField->text().trimmed();
    // A blank name is passed on as no value, not as an empty string, so the cubit can tell that
    // none was given.
    const std::optional<QString> name =
        typedName.isEmpty() ? std::nullopt : std::optional<QString>(typedName);

    // Set after the last check that can return early, so rejected input never leaves the button in
    // its loading state.
    m_adding = true;
    m_addButton->setLoading(true);
    QPointer self(this);
    // The holders are shared, so the persona step still runs when the dialog went away meanwhile.
    const std::shared_ptr<ContextCubit> contexts = m_contexts;
    // Like the id and kind below, this is copied to a local because members cannot be read after
    // the await once the dialog is gone.
    const std::shared_ptr<PersonaCubit> personas = m_personas;
    const std::optional<QString> personaId = m_personaId;
    const ContextType kind = m_kind;
    if (!personaId) {
        // Without a persona id, the one call both analyses the context and makes it active in the
        // chat. The persona step is skipped when the analysis gives nothing or no persona was
        // selected at the start.
        QCoro::Task<std::optional<ContextModel>> adding = contexts->analyzeAndAddContext(name, content, kind);
        const std::optional<ContextModel> added = co_await std::move(adding);
        if (added && selectedAtStart) {
            detach(personas->addContextToPersona(selectedAtStart->id, *added));
        }
    } else {
        // With a persona id, the analysis must not make the context active yet, since that persona
        // may not be the one in use.
        QCoro::Task<std::optional<ContextModel>> analysing = contexts->analyzeNewContext(name, content, kind);
        const std::optional<ContextModel> made = co_await std::move(analysing);
        if (made) {
            detach(personas->addContextToPersona(*personaId, *made));
            // Adding to persona B while A is selected changes B alone; adding to the selected
            // persona also makes the context active in the chat.
            if (selectedAtStart && selectedAtStart->id == *personaId) {
                contexts->addContext(*made);
            }
        }
    }
    if (self) {
        finish(QStringLiteral("added"));
    }
}

void ContextSearchDialog::setContent(const QString& content) {
    for (ZunoTextField* field : {m_urlField, m_contentField}) {
        // Skipping a field that already holds the text leaves the one being typed in untouched, so
        // its cursor is not disturbed by a render.
        if (field->text() != content) {
            field->setText(content);
        }
    }
}

// Brings the page in line with the state from any starting point: it empties the layout, hides the
// parts, then places and shows those of the current kind. It can be called any number of times,
// and a new part has to join pageParts or it would stay visible on the other pages.
void ContextSearchDialog::render() {
    m_linkTab->setButtonStyle(m_kind == ContextType::url ? ZunoButtonStyle::filled
                                                         : ZunoButtonStyle::outlined);
    m_textTab->setButtonStyle(m_kind == ContextType::text ? ZunoButtonStyle::filled
                                                          : ZunoButtonStyle::outlined);
    m_fileTab->setButtonStyle(m_kind == ContextType::file ? ZunoButtonStyle::filled
                                                          : ZunoButtonStyle::outlined);
    setContent(m_content);

    while (QLayoutItem* item = m_page->takeAt(0)) {
        // Deletes the layout's item, not the widget in it. The widgets remain children of the
        // card, ready to be placed again.
        delete item;
    }
    const QList<QWidget*> pageParts{m_nameField, m_urlField, m_searchNote, m_contentField,
                                    m_pickTile,  m_fileNote, m_pickedBox,  m_refusalText};
    for (QWidget* part : pageParts) {
        part->hide();
    }
    // Adding and showing go together because the loop above has hidden every part.
    const auto place = [this](QWidget* widget, Qt::Alignment alignment = {}) {
        m_page->addWidget(widget, 0, alignment);
        widget->show();
    };
    switch (m_kind) {
        case ContextType::url:
            place(m_nameField);
            place(m_urlField);
            place(m_searchNote);
            break;
        case ContextType::text:
            place(m_nameField);
            place(m_contentField);
            break;
        case ContextType::file:
            if (m_pickedFile) {
                // The label may show a shortened name, so the tooltip carries the full one. The
                // label's own text is set by applyTheme() at the end.
                m_pickedName->setToolTip(plainToolTip(m_pickedFile->name));
                m_pickedSize->setText(contextFileSizeText(m_pickedFile->size));
                place(m_pickedBox);
                place(m_nameField);
            } else {
                place(m_pickTile, Qt::AlignHCenter);
                place(m_fileNote, Qt::AlignHCenter);
            }
            // A refusal clears the pick and a new pick clears the refusal, so this message appears
            // below the pick tile and not below the file box.
            if (!m_fileRefusal.isEmpty()) {
                m_refusalText->setText(m_fileRefusal);
                place(m_refusalText);
            }
            break;
    }
    // Has to come last: it cuts the picked name to fit, using the file that was just placed.
    applyTheme();
}

void ContextSearchDialog::applyTheme() {
    // The kit may ask for the theme while the constructor is still making the parts.
    if (m_addButton == nullptr) {
        return;
    }
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ColorsExtension* extra = ZunoContextExtension::colorExtension(this);
    const ZunoTextTheme& texts = ZunoContextExtension::textTheme(this);
    m_title->setFont(ZunoContextExtension::font(this, texts.headlineSmall));
    setLabelTextColor(m_title, colors.onSurface);
    // The colour extension can be null, in which case the notes take a colour from the standard
    // scheme; the refusal text below does the same with its red.
    const QColor grey = extra != nullptr ? extra->grey : colors.onSurfaceVariant;
    for (QLabel* note : {m_searchNote, m_fileNote, m_pickedSize}) {
        note->setFont(ZunoContextExtension::font(this, texts.bodySmall));
        setLabelTextColor(note, grey);
    }
    for (QLabel* label : {m_pickLabel, m_pickedName}) {
        label->setFont(ZunoContextExtension::font(this, texts.bodyMedium));
        setLabelTextColor(label, colors.onSurface);
    }
    m_refusalText->setFont(ZunoContextExtension::font(this, texts.bodySmall));
    setLabelTextColor(m_refusalText, extra != nullptr ? extra->red : colors.error);
    if (m_pickedFile) {
        // The name takes the room the box leaves beside its icons, cut with an ellipsis past it.
        const int room = m_card->width() - 2 * kContextDialogMargin - 90;
        // Cutting in the middle keeps the file's ending in sight. A card 400 wide leaves 400 - 48
        // - 90 = 262 for the name; one 180 wide would leave 42, so the floor of 60 applies.
        m_pickedName->setText(QFontMetricsF(m_pickedName->font())
                                  .elidedText(m_pickedFile->name, Qt::ElideMiddle, std::max(room, 60)));
    }
    update();
}

void ContextSearchDialog::resizeEvent(QResizeEvent* event) {
    ZunoModalDialog::resizeEvent(event);
    // Keeps 16 free on each side of the card until it reaches its full width: a dialog 400 wide
    // gives min(kMaxWidth, 368).
    m_card->setFixedWidth(std::min(kMaxWidth, width() - 2 * kContextDialogWindowInset));
    // The picked name is cut to the card's width, so it has to be measured again after that width
    // is set.
    applyTheme();
}
