/*
 * Builds the start page of an empty writing chat: a strip of personas and a two-column grid of
 * writing tools. The strip mirrors PersonaCubit: its stateChanged signal leads to render, which
 * replaces all the cards, and a tap on a card goes back to the cubit through selectPersona instead
 * of changing the card directly. The tools work on HomeCubit, through dialogs or by prefilling the
 * input, and the humanize tool also needs the selected persona. Card heights in the grid are
 * worked out again on each resize, while texts and colours are set in applyTheme.
 */
#include "features/home/widgets/empty_write_chat_state.h"

#include "features/home/widgets/empty_state_fonts.h"
#include "features/home/widgets/empty_state_tile.h"

#include "features/home/cubit/context_cubit.h"
#include "features/home/cubit/home_cubit.h"
#include "features/home/cubit/persona_cubit.h"
#include "features/home/widgets/persona/add_persona_dialog.h"
#include "features/home/widgets/persona/edit_persona_dialog.h"
#include "features/home/widgets/persona/persona_header.h"
#include "features/home/widgets/text_enhancement/humanize_check_dialog.h"
#include "features/home/widgets/text_enhancement/humanize_dialog.h"
#include "features/home/widgets/text_enhancement/shorten_dialog.h"
#include "features/home/widgets/text_enhancement/summarize_dialog.h"

#include "core/errors/detached_task.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "l10n/localization_watch.h"
#include "platform/config/config_keys.h"
#include "shared/services/global_message_service.h"
#include "shared/widgets/apple_intelligence_glow.h"
#include "shared/widgets/drag_scroller.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/emoji_picture.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/liquid_glass.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <functional>

namespace {

constexpr int kWriteStateTop = 60;
// Serves as the spacing between tiles and as the margin around the row, and enters the strip's
// fixed height twice, for the top and the bottom margin.
constexpr int kWriteStripGap = 12;
constexpr int kWriteAddTileSide = 100;
constexpr int kWriteToolGap = 6;
constexpr int kWriteEmojiTitleSide = 55;

// One persona of the strip: its name on one line and its description on at most three, on a light glass
// face with a primary border when it is the selected one, on a dark one otherwise.
class WritePersonaCard : public PersonaPressTarget {
public:
    static constexpr double kRadius = 20;

    // The selection is fixed for the life of the card; when it changes, render creates new cards.
    // That is why the edit icon can be decided here once.
    WritePersonaCard(PersonaModel persona, bool selected, QWidget* parent)
        : PersonaPressTarget(std::move(persona), parent), m_selected(selected) {
        setObjectName(QStringLiteral("writePersonaCard"));
        setFixedSize(EmptyWriteChatState::kCardWidth, EmptyWriteChatState::kStripHeight);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 10, 12, 6);
        column->setSpacing(2);
        auto* nameRow = new QHBoxLayout;
        nameRow->setSpacing(4);
        // this-> is needed: the bare name means the constructor's parameter, which has already
        // been moved into the base class and no longer holds the persona's data.
        m_name = new ElidedLabel(this->persona().name, 1, this);
        m_name->setObjectName(QStringLiteral("writePersonaName"));
        // Lets presses on the text reach the card, so the whole face works as one tap target. The
        // description below gets the same treatment, the edit icon does not, as it has its own
        // action.
        m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
        nameRow->addWidget(m_name, 1);
        // Only the selected card gets the icon; on the others m_edit stays null and has to be
        // checked before use.
        if (selected) {
            ZunoSVGIcon::Options editOptions;
            editOptions.size = 14;
            editOptions.glyph = ZunoGlyph::edit;
            editOptions.cursor = Qt::PointingHandCursor;
            // The card only announces the wish to edit. render connects the signal to the dialog,
            // so the card needs no access to the cubits.
            editOptions.onTap = [this] { Q_EMIT editRequested(); };
            m_edit = new ZunoSVGIcon(editOptions, this);
            m_edit->setObjectName(QStringLiteral("writePersonaEditIcon"));
            m_edit->setToolTip(QStringLiteral("Edit persona"));
            nameRow->addWidget(m_edit);
        }
        column->addLayout(nameRow);
        m_description = new ElidedLabel(this->persona().description, 3, this);
        m_description->setObjectName(QStringLiteral("writePersonaDescription"));
        m_description->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(m_description);
        column->addStretch();
        applyTheme();
    }

    bool isSelected() const { return m_selected; }

protected:
    // Needs no localization scope, unlike the other cards, because its texts come from the persona
    // and are set in the constructor. m_description is the last child created, so when it is set
    // m_name exists and m_edit has its final value.
    void applyTheme() override {
        if (m_description == nullptr) {
            return;
        }
        const ZunoThemeData& theme = ZunoContextExtension::theme(this);
        // Fixed colours rather than theme colours, because paintEvent also uses fixed faces: dark
        // text for the light face of a selected card, light text for the dark face of the others.
        // Change the two places together.
        const QColor text = m_selected ? QColor(0x1C, 0x1C, 0x1E) : QColor(0xF2, 0xF2, 0xF7);
        QFont nameFont = ZunoContextExtension::font(this, theme.textTheme.bodyMedium);
        nameFont.setBold(true);
        m_name->setFont(nameFont);
        setLabelTextColor(m_name, text);
        QFont descriptionFont = ZunoContextExtension::font(this, theme.textTheme.bodySmall);
        descriptionFont.setWeight(QFont::Normal);
        m_description->setFont(descriptionFont);
        setLabelTextColor(m_description, withOpacity(text, 0.75));
        if (m_edit != nullptr) {
            // The icon exists only on the light face, where a light primary colour would hardly
            // show, so the dark text colour replaces it. A primary of (200, 200, 255) has a
            // lightness of about 227 and is replaced; (0, 80, 200) has about 100 and is kept.
            m_edit->setColor(theme.colorScheme.primary.lightness() > 128 ? text : theme.colorScheme.primary);
        }
        update();
    }

    void paintEvent(QPaintEvent*) override {
        const ZunoThemeData& theme = ZunoContextExtension::theme(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF face = QRectF(rect()).adjusted(1, 1, -1, -1);
        LiquidGlassSettings glass;
        // Both faces are nearly opaque, with an alpha of 225 and 215 out of 255, which keeps the
        // text legible over whatever lies behind.
        glass.glassColor = m_selected ? QColor(255, 255, 255, 225) : QColor(28, 28, 30, 215);
        LiquidGlass::paint(painter, face, kRadius, glass, theme.colorScheme.primary);
        const QColor border =
            m_selected ? theme.colorScheme.primary : withOpacity(theme.colorScheme.outlineVariant, 0.3);
        const double borderWidth = m_selected ? 2 : 1;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(border, borderWidth));
        // Insetting by half the pen width keeps the stroke within the face. A selected card's
        // border of 2 is centred one pixel inside the face and covers its outer two pixels; the
        // border of 1 covers only the outermost.
        painter.drawRoundedRect(
            face.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2), kRadius,
            kRadius);
    }

private:
    bool m_selected;
    ElidedLabel* m_name = nullptr;
    ElidedLabel* m_description = nullptr;
    // Null on cards that are not selected.
    ZunoSVGIcon* m_edit = nullptr;
};

// The strip's first tile: an add glyph over "New Persona" on glass.
class WriteAddTile : public EmptyStateTile {
public:
    // The action goes to EmptyStateTile, which handles the click and the haptic.
    WriteAddTile(std::function<void()> onTap, QWidget* parent) : EmptyStateTile(std::move(onTap), parent) {
        setObjectName(QStringLiteral("newPersonaTile"));
        setFixedSize(kWriteAddTileSide, kWriteAddTileSide);
        auto* column = new QVBoxLayout(this);
        column->setAlignment(Qt::AlignCenter);
        column->setSpacing(6);
        ZunoSVGIcon::Options iconOptions;
        iconOptions.size = 28;
        iconOptions.glyph = ZunoGlyph::plus;
        m_icon = new ZunoSVGIcon(iconOptions, this);
        // The icon and the label let the mouse through, so the release arrives at the tile, where
        // the click is handled.
        m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(m_icon, 0, Qt::AlignHCenter);
        m_label = new QLabel(this);
        m_label->setTextFormat(Qt::PlainText);
        m_label->setObjectName(QStringLiteral("newPersonaLabel"));
        m_label->setAlignment(Qt::AlignCenter);
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(m_label);
        // The label gets its text only through this callback; applyTheme sets just its font and
        // colours and therefore does not look for a localization scope.
        new LocalizationWatch(this, [this] { m_label->setText(AppLocalizations::of(this).newPersona()); });
        applyTheme();
    }

protected:
    // m_label is created after m_icon, so this one check covers both.
    void applyTheme() override {
        if (m_label == nullptr) {
            return;
        }
        const ZunoThemeData& theme = ZunoContextExtension::theme(this);
        m_label->setFont(ZunoContextExtension::font(this, theme.textTheme.bodySmall));
        setLabelTextColor(m_label, theme.colorScheme.onSurface);
        m_icon->setColor(theme.colorScheme.primary);
        update();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintGlass(painter, this, QRectF(rect()).adjusted(1, 1, -1, -1), 24);
    }

private:
    ZunoSVGIcon* m_icon = nullptr;
    QLabel* m_label = nullptr;
};

// One writing tool: its emoji picture and title on a card.
class WriteToolCard : public EmptyStateTile {
public:
    // The title is passed as a function of the localization object, not as a string, so applyTheme
    // can ask for it again in another language.
    WriteToolCard(const QString& objectName, const char* pictureKey, const QString& emoji,
                  std::function<QString(const AppLocalizations&)> title, std::function<void()> onTap,
                  QWidget* parent)
        : EmptyStateTile(std::move(onTap), parent), m_title(std::move(title)) {
        setObjectName(objectName);
        auto* row = new QHBoxLayout(this);
        // No vertical margins, because layOutToolGrid imposes the height, which can be as low as
        // 40 pixels.
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(6);
        row->addWidget(new EmojiPicture(pictureKey, emoji, 26, this));
        m_label = new ElidedLabel(QString(), 1, this);
        m_label->setObjectName(QStringLiteral("writeToolTitle"));
        row->addWidget(m_label, 1, Qt::AlignVCenter);
        applyTheme();
    }

protected:
    // The title is resolved here, so both the label and a localization scope have to be there. A
    // call that comes too early leaves the card untitled until the next one.
    void applyTheme() override {
        if (m_label == nullptr || LocalizationScope::find(this) == nullptr) {
            return;
        }
        const ZunoThemeData& theme = ZunoContextExtension::theme(this);
        QFont font = ZunoContextExtension::font(this, theme.textTheme.titleMedium);
        font.setPixelSize(20);
        font.setWeight(QFont::DemiBold);
        m_label->setFont(font);
        m_label->setFullText(m_title(AppLocalizations::of(this)));
        // Uses the full text, not the possibly shortened one on screen, so a narrow card is still
        // announced by its whole title.
        setAccessibleName(m_label->fullText());
        setLabelTextColor(m_label, theme.colorScheme.onSurface);
        update();
    }

    void paintEvent(QPaintEvent*) override {
        const ZunoThemeData& theme = ZunoContextExtension::theme(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(theme.colorScheme.outlineVariant, 1));
        painter.setBrush(theme.cardColor);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    std::function<QString(const AppLocalizations&)> m_title;
    ElidedLabel* m_label = nullptr;
};

}  // namespace

// Creates the children first, then connects to the cubit, then draws its current state and finally
// applies the theme. render needs the strip and the empty block, and applyTheme needs the labels
// and the button, so neither may move further up.
EmptyWriteChatState::EmptyWriteChatState(std::shared_ptr<HomeCubit> home,
                                         std::shared_ptr<PersonaCubit> personas,
                                         std::shared_ptr<ContextCubit> contexts, QWidget* parent)
    : ZunoWidget(parent),
      m_home(std::move(home)),
      m_personas(std::move(personas)),
      m_contexts(std::move(contexts)) {
    setObjectName(QStringLiteral("emptyWriteChatState"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, kWriteStateTop, 16, 0);
    column->setSpacing(0);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(new EmojiPicture(ConfigKeys::kWelcomeWritingHandEmojiUrl,
                                         QStringLiteral("\u270D\uFE0F"), kWriteEmojiTitleSide, this));
    m_title = new ElidedLabel(QString(), 2, this);
    m_title->setObjectName(QStringLiteral("writeEmptyTitle"));
    titleRow->addWidget(m_title, 1, Qt::AlignVCenter);
    column->addLayout(titleRow);
    column->addSpacing(8);
    m_subtitle = new QLabel(this);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setObjectName(QStringLiteral("writeSubtitle"));
    m_subtitle->setWordWrap(true);
    column->addWidget(m_subtitle);
    column->addSpacing(24);
    m_personaHeading = new QLabel(this);
    m_personaHeading->setTextFormat(Qt::PlainText);
    m_personaHeading->setObjectName(QStringLiteral("choosePersonaHeading"));
    column->addWidget(m_personaHeading);
    column->addSpacing(12);

    m_strip = new QScrollArea(this);
    m_strip->setObjectName(QStringLiteral("writePersonaStrip"));
    m_strip->setFrameShape(QFrame::NoFrame);
    // Lets the scroll area size the content to its layout, so the row grows and shrinks as render
    // adds and removes cards.
    m_strip->setWidgetResizable(true);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Room for the selected card's glow around the strip's tiles.
    m_strip->setFixedHeight(kStripHeight + 2 * kWriteStripGap);
    m_strip->viewport()->setAutoFillBackground(false);
    m_strip->setFocusPolicy(Qt::NoFocus);
    new DragScroller(m_strip);
    auto* stripContent = new QWidget;
    m_stripRow = new QHBoxLayout(stripContent);
    m_stripRow->setContentsMargins(kWriteStripGap, kWriteStripGap, kWriteStripGap, kWriteStripGap);
    m_stripRow->setSpacing(kWriteStripGap);
    // Created without a parent, since the glow that wraps it on the next lines takes it in.
    auto* addTile = new WriteAddTile([this] { openAddDialog(); }, nullptr);
    m_addTile = addTile;
    m_addTileGlow = new AppleIntelligenceGlow(addTile, 11, 0.3, AppleIntelligenceGlow::CornerRadii::all(40),
                                              stripContent);
    // The row keeps a fixed frame: the add tile at index 0 and the stretch at the end, which
    // pushes the tiles to the left. render places the persona cards between the two and counts on
    // this order.
    m_stripRow->addWidget(m_addTileGlow);
    m_stripRow->addStretch();
    // From here on the scroll area owns the content widget, which was created without a parent.
    m_strip->setWidget(stripContent);
    // Must follow setWidget, because QScrollArea turns autoFillBackground on for the widget it is
    // given; set earlier, this would be undone and the strip would paint an opaque background.
    stripContent->setAutoFillBackground(false);
    column->addWidget(m_strip);

    // Stands in for the strip while there are no personas; render shows one of the two and hides
    // the other.
    m_emptyPersonas = new QWidget(this);
    m_emptyPersonas->setObjectName(QStringLiteral("emptyPersonas"));
    auto* emptyColumn = new QVBoxLayout(m_emptyPersonas);
    emptyColumn->setContentsMargins(0, 8, 0, 8);
    emptyColumn->setSpacing(12);
    ZunoSVGIcon::Options personIcon;
    personIcon.size = 64;
    personIcon.glyph = ZunoGlyph::person;
    emptyColumn->addWidget(new ZunoSVGIcon(personIcon, m_emptyPersonas), 0, Qt::AlignHCenter);
    ZunoButton::Options createOptions;
    createOptions.height = 52;
    // Opens the same dialog as the add tile, which is hidden together with the strip when the list
    // is empty.
    createOptions.onPressed = [this] { openAddDialog(); };
    m_createFirst = new ZunoButton(createOptions, m_emptyPersonas);
    m_createFirst->setObjectName(QStringLiteral("createNewPersonaButton"));
    emptyColumn->addWidget(m_createFirst);
    column->addWidget(m_emptyPersonas);

    column->addSpacing(24);
    m_toolsHeading = new QLabel(this);
    m_toolsHeading->setTextFormat(Qt::PlainText);
    m_toolsHeading->setObjectName(QStringLiteral("writeShortcutsHeading"));
    column->addWidget(m_toolsHeading);
    column->addSpacing(12);
    m_toolGrid = new QGridLayout;
    m_toolGrid->setSpacing(kWriteToolGap);
    column->addLayout(m_toolGrid);
    buildToolGrid();
    column->addSpacing(150);
    column->addStretch();

    CubitBase* holder = m_personas.get();
    // With this as the context object Qt drops the connection when the widget is destroyed, so the
    // lambda cannot run on a dead widget even though the cubit may live on.
    connect(holder, &CubitBase::stateChanged, this, [this] { render(m_personas->state()); });
    // Connecting does not replay the present state, so it is drawn once by hand; otherwise the
    // strip would stay without cards until the next change.
    render(m_personas->state());
    applyTheme();
}

// Creates the tool cards from a table whose order decides their places in the grid. Three tools
// open a dialog directly, humanize first checks for a persona, and improve opens nothing but puts
// a localized prompt into the input through HomeCubit.
void EmptyWriteChatState::buildToolGrid() {
    struct Tool {
        const char* objectName;
        const char* pictureKey;
        const char* emoji;
        QString (AppLocalizations::*title)() const;
        std::function<void()> onTap;
    };
    const QList<Tool> tools{
        {"summarizeTool", ConfigKeys::kWelcomeWritingHandEmojiUrl, "\u270D\uFE0F",
         &AppLocalizations::shortcutSummarize, [this] { detach(SummarizeDialog::open(this, m_home)); }},
        {"humanizeTool", ConfigKeys::kDetectiveEmojiUrl, "\U0001F575\U0001F3FC",
         &AppLocalizations::shortcutHumanize, [this] { openHumanizeDialog(); }},
        {"humanCheckTool", ConfigKeys::kDetectiveEmojiUrl, "\U0001F575\U0001F3FC",
         &AppLocalizations::shortcutHumanCheck, [this] { detach(HumanizeCheckDialog::open(this, m_home)); }},
        {"improveTool", ConfigKeys::kBubblesEmojiUrl, "\U0001FAE7", &AppLocalizations::shortcutImprove,
         [this] { m_home->updatePrefilledInputText(AppLocalizations::of(this).improveWritingPrompt()); }},
        {"makeShorterTool", ConfigKeys::kRocketEmojiUrl, "\U0001F680", &AppLocalizations::shortcutMakeShorter,
         [this] { detach(ShortenDialog::open(this, m_home)); }},
    };
    for (const Tool& tool : tools) {
        // The member pointer is copied because the lambda outlives this function, while tool
        // refers to an entry of the local list. Capturing tool by reference would leave the card
        // with a dangling reference.
        const auto title = tool.title;
        auto* card = new WriteToolCard(
            QLatin1String(tool.objectName), tool.pictureKey, QString::fromUtf8(tool.emoji),
            [title](const AppLocalizations& texts) { return (texts.*title)(); }, tool.onTap, this);
        m_tools.append(card);
    }
    // Places the cards in the grid for the first time; until then they are children of this widget
    // but in no layout.
    layOutToolGrid();
}

// Derives one height for all the cards from the width of a column. The 32 is the column's left and
// right margin of 16 each, so a width of 400 gives (400 - 32 - 6) / 2 = 181 per cell. The divisor
// is an aspect ratio times ten, which keeps the arithmetic in integers: a value of 30 would turn
// 181 into 60. Changing the margins in the constructor means changing the 32 as well.
void EmptyWriteChatState::layOutToolGrid() {
    const int cellWidth = (contentsRect().width() - 32 - kWriteToolGap) / 2;
    // The floor of 40 also covers widths too small for two columns: a width of 20 gives a cell
    // width of -9, and the height still comes out as 40.
    const int cellHeight = std::max(40, cellWidth * 10 / kToolCardAspect10);
    for (qsizetype index = 0; index < m_tools.size(); ++index) {
        QWidget* card = m_tools.at(index);
        card->setFixedHeight(cellHeight);
        // indexOf is -1 for a card not yet in the grid, so each card is added once and later calls
        // only adjust its height. Index 0 goes to row 0, column 0, index 1 to row 0, column 1, and
        // the fifth card, index 4, stands alone in row 2.
        if (m_toolGrid->indexOf(card) < 0) {
            m_toolGrid->addWidget(card, int(index / 2), int(index % 2));
        }
    }
}

// The cards' height depends on the width, which the layout cannot work out from their size hints,
// so it is recomputed whenever the size changes.
void EmptyWriteChatState::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    layOutToolGrid();
}

// Rebuilds the strip from scratch instead of comparing old and new, so cards never have to change
// their persona or selection. It can be called any number of times and leaves the add tile and the
// stretch in place.
void EmptyWriteChatState::render(const PersonaState& state) {
    // A card's own tap may be what changed the state, so old cards go once its press is handled.
    for (PersonaPressTarget* card : std::as_const(m_cards)) {
        // The layout holds the glow around the card, not the card, so the glow is what has to be
        // removed; the card is its child and goes with it.
        QWidget* glow = card->parentWidget();
        m_stripRow->removeWidget(glow);
        // deleteLater takes effect only back in the event loop, and removeWidget leaves the widget
        // visible where it was. Without hiding it, the old card would show among the new ones
        // until then.
        glow->hide();
        glow->deleteLater();
    }
    // Must happen before the loop below, which uses the size of the list to find the next free
    // position in the row.
    m_cards.clear();
    const bool none = state.personas.isEmpty();
    m_strip->setVisible(!none);
    m_emptyPersonas->setVisible(none);
    QWidget* stripContent = m_strip->widget();
    for (const PersonaModel& persona : state.personas) {
        // Compared by id, so a selected persona still matches when its other fields differ from
        // the entry in the list. With no selection, or an id that is not in the list, no card is
        // highlighted.
        const bool selected = state.selectedPersona && state.selectedPersona->id == persona.id;
        auto* card = new WritePersonaCard(persona, selected, nullptr);
        // Unselected cards are wrapped as well, with a strength of 0, so the clean-up above can
        // rely on the parent of each card being its glow.
        auto* glow = new AppleIntelligenceGlow(
            card, 11, selected ? 0.8 : 0, AppleIntelligenceGlow::CornerRadii::all(WritePersonaCard::kRadius),
            stripContent);
        // persona is captured by value because selecting replaces the cubit's state, and a
        // reference into the old list could dangle. The card's look is not touched here; it
        // follows from the state change, which calls render again.
        connect(card, &PersonaPressTarget::tapped, this,
                [this, persona] { m_personas->selectPersona(persona); });
        connect(card, &PersonaPressTarget::editRequested, this,
                [this, persona] { detach(EditPersonaDialog::open(this, persona, m_personas, m_contexts)); });
        // Index 0 belongs to the add tile, so the first persona goes to 1, the second to 2, and
        // the stretch moves along at the end.
        m_stripRow->insertWidget(int(m_cards.size()) + 1, glow);
        m_cards.append(card);
    }
}

void EmptyWriteChatState::openHumanizeDialog() {
    const std::optional<PersonaModel>& persona = m_personas->state().selectedPersona;
    // Humanizing needs a persona, so without a selection the user gets an error message and no
    // dialog opens. The return also guards the dereference below, which is valid only when the
    // optional holds a value.
    if (!persona) {
        GlobalMessageService::show(MessageType::error, AppLocalizations::of(this).errorSelectPersona());
        return;
    }
    detach(HumanizeDialog::open(this, m_home, *persona));
}

// Shared by the add tile and the button of the empty block. Nothing is added to the strip here;
// render shows whatever the cubit's state holds.
void EmptyWriteChatState::openAddDialog() {
    detach(AddPersonaDialog::open(this, m_personas));
}

// m_toolsHeading is created after the other children used here, so checking it covers them all.
// The persona and tool cards are not touched, as they style themselves in their own applyTheme.
void EmptyWriteChatState::applyTheme() {
    if (m_toolsHeading == nullptr || LocalizationScope::find(this) == nullptr) {
        return;
    }
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    const AppLocalizations& texts = AppLocalizations::of(this);
    m_title->setFont(EmptyStateFonts::title(this));
    m_title->setFullText(texts.writeTitle());
    setLabelTextColor(m_title, theme.colorScheme.onSurface);
    m_subtitle->setFont(EmptyStateFonts::light(this));
    m_subtitle->setText(texts.writeSubtitle());
    setLabelTextColor(m_subtitle, withOpacity(theme.colorScheme.onSurface, 0.7));
    for (QLabel* heading : {m_personaHeading, m_toolsHeading}) {
        heading->setFont(EmptyStateFonts::heading(this));
        setLabelTextColor(heading, theme.colorScheme.onSurface);
    }
    m_personaHeading->setText(texts.choosePersona());
    m_toolsHeading->setText(texts.shortcuts());
    m_createFirst->setText(texts.createNewPersona());
    // Finds the person icon, which has no member of its own. It is created in m_emptyPersonas
    // ahead of the button and is therefore found first; another icon placed before it would be
    // coloured instead, and with no icon at all this would dereference null.
    m_emptyPersonas->findChild<ZunoSVGIcon*>()->setColor(theme.hintColor);
}
