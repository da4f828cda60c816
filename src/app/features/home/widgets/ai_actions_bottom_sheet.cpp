/*
 * Builds the quick actions sheet, whose cards and switches act on a shared HomeCubit. Data runs in
 * a circle: a press calls the cubit, the cubit emits stateChanged, and render() sets the switches
 * from the new state, so no control keeps a setting of its own. Battle mode and saved messages run
 * as detached coroutines that can outlive the sheet, so they check a QPointer to it before
 * touching it again after a wait. Dialogs and navigation start from m_context, the widget the
 * sheet was opened for, because the sheet may be closed by then.
 */
#include "features/home/widgets/ai_actions_bottom_sheet.h"

#include "core/di/service_locator.h"
#include "core/errors/detached_task.h"
#include "core/services/voting_tutorial_service.h"
#include "data/local/saved_messages_storage_service.h"
#include "features/home/cubit/home_cubit.h"
#include "features/home/widgets/adaptive_dialog.h"
#include "features/home/widgets/models/side_by_side_model_selector.h"
#include "features/home/widgets/saved_messages_selector.h"
#include "features/home/widgets/voting_tutorial_dialog.h"
#include "l10n/app_localizations.h"
#include "shared/services/dialogs.h"
#include "shared/services/sheets.h"
#include "shared/utils/haptic_utils.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/router/main_route_name.h"
#include "start/router/zuno_router.h"
#include "start/theme/zuno_context_extension.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>

namespace {

constexpr int kSheetSwitchWidth = 44;
constexpr int kSheetSwitchHeight = 24;
constexpr double kSheetCardRadius = 16;

/// The switch of an option row. It only reports a press; what it shows is set from the engine's state.
class SheetSwitch : public QAbstractButton {
public:
    explicit SheetSwitch(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(kSheetSwitchWidth, kSheetSwitchHeight);
        setCursor(Qt::PointingHandCursor);
        setCheckable(true);
    }
    // setChecked() emits toggled but not clicked, and the rows listen to clicked alone, so
    // render() can move a switch without running its action again.
    void setOn(bool on) {
        setChecked(on);
        update();
    }

protected:
    // A press only reports; the engine's next state moves the switch.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override {
        const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor track = isChecked() ? colors.primary : colors.onSurface;
        if (!isChecked()) {
            track.setAlphaF(0.25f);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(track);
        const QRectF box(rect());
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        // The knob keeps 3 pixels of track around it: at 44 by 24 it is 18 wide and sits at x = 3
        // when off and at 44 - 3 - 18 = 23 when on.
        const double knob = box.height() - 6;
        const double x = isChecked() ? box.right() - 3 - knob : box.left() + 3;
        painter.setBrush(isChecked() ? colors.surface : QColor(Qt::white));
        painter.drawEllipse(QRectF(x, 3, knob, knob));
    }
};

/// One comparison card: an icon over a centred label; a tap runs its action.
class MediaCard : public QWidget {
public:
    // `onTap` must not be empty, as both the mouse and the accessible press call it unchecked. The
    // label starts blank; the sheet fills it in.
    MediaCard(const QString& svgPath, ZunoGlyph glyph, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_onTap(std::move(onTap)) {
        setFixedHeight(AIActionsBottomSheet::kMediaCardHeight);
        setCursor(Qt::PointingHandCursor);
        auto* column = new QVBoxLayout(this);
        column->setAlignment(Qt::AlignCenter);
        column->setSpacing(10);
        ZunoSVGIcon::Options icon;
        icon.size = 32;
        icon.svgPath = svgPath;
        icon.glyph = glyph;
        m_icon = new ZunoSVGIcon(icon, this);
        column->addWidget(m_icon, 0, Qt::AlignHCenter);
        label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
        // A tap anywhere on the card is the card's.
        m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The keyboard presses it too; it reads as its label.
        AccessibleControl::describe(this, QAccessible::Button, [this] { m_onTap(); });
    }

    // The card is a plain QWidget without an applyTheme() of its own, so the sheet's applyTheme()
    // calls this on each theming.
    void restyle() {
        const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
        m_icon->setColor(colors.onSurface);
        label->setFont(ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).titleSmall));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(colors.onSurface.name(QColor::HexArgb)));
    }

    QLabel* label = nullptr;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Dragging off the card before letting go cancels the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_onTap();
        }
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = ZunoContextExtension::colorScheme(this).onSurface;
        fill.setAlphaF(0.06f);
        // Same colour as the fill but at 0.16 instead of 0.06, so the outline shows against it.
        QColor border = fill;
        border.setAlphaF(0.16f);
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kSheetCardRadius,
                                kSheetCardRadius);
    }

private:
    std::function<void()> m_onTap;
    ZunoSVGIcon* m_icon = nullptr;
};

// The row serves to show or hide the whole option, the toggle to set its state; both belong to the
// parent widget given to buildToggleOption().
struct ToggleRow {
    QWidget* row;
    SheetSwitch* toggle;
};

/// One switch row: the icon, the title over a smaller subtitle, and the switch, which calls `onChange`.
ToggleRow buildToggleOption(QWidget* parent, const QString& name, ZunoGlyph glyph, const QString& title,
                            const QString& subtitle, std::function<void()> onChange) {
    auto* row = new QWidget(parent);
    // `name` is the stem of the object names: "webSearch" gives "webSearchRow" and
    // "webSearchSwitch".
    row->setObjectName(name + QStringLiteral("Row"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 8, 4, 8);
    layout->setSpacing(12);
    ZunoSVGIcon::Options icon;
    icon.size = AIActionsBottomSheet::kRowIconSize;
    icon.glyph = glyph;
    layout->addWidget(new ZunoSVGIcon(icon, row), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title, row);
    titleLabel->setTextFormat(Qt::PlainText);
    // All rows share this name and the subtitle's, and applyTheme() finds the labels by them;
    // renaming one here alone would leave it unstyled.
    titleLabel->setObjectName(QStringLiteral("sheetRowTitle"));
    titleLabel->setWordWrap(true);
    auto* subtitleLabel = new QLabel(subtitle, row);
    subtitleLabel->setTextFormat(Qt::PlainText);
    subtitleLabel->setObjectName(QStringLiteral("sheetRowSubtitle"));
    subtitleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    // The texts take all spare width, which keeps the switches lined up at the right edge.
    layout->addLayout(texts, 1);
    auto* toggle = new SheetSwitch(row);
    toggle->setObjectName(name + QStringLiteral("Switch"));
    // The switch reads as its row's title, with the subtitle as its description.
    toggle->setAccessibleName(title);
    toggle->setAccessibleDescription(subtitle);
    // clicked also comes from the keyboard. It arrives with the switch still in its old position,
    // since nextCheckState() does nothing.
    QObject::connect(toggle, &QAbstractButton::clicked, row,
                     [onChange = std::move(onChange)] { onChange(); });
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    return {row, toggle};
}

}  // namespace

// `context` supplies the texts because show() creates the sheet without a parent. The clock is
// held by reference and has to outlive the sheet.
AIActionsBottomSheet::AIActionsBottomSheet(std::shared_ptr<HomeCubit> cubit, QWidget* context, Clock& clock,
                                           QWidget* parent)
    : ZunoWidget(parent), m_cubit(std::move(cubit)), m_context(context), m_clock(clock) {
    setObjectName(QStringLiteral("aiActionsBottomSheet"));
    const AppLocalizations& texts = AppLocalizations::of(context);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(texts.quickActions(), this);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("aiActionsTitle"));
    header->addWidget(title, 1);
    ZunoSVGIcon::Options closeIcon;
    closeIcon.size = 24;
    closeIcon.glyph = ZunoGlyph::closeFilled;
    closeIcon.cursor = Qt::PointingHandCursor;
    closeIcon.onTap = [this] { close(); };
    auto* closeButton = new ZunoSVGIcon(closeIcon, this);
    closeButton->setObjectName(QStringLiteral("aiActionsCloseButton"));
    header->addWidget(closeButton);
    column->addLayout(header);

    m_cards = new QWidget(this);
    m_cards->setObjectName(QStringLiteral("aiActionsComparisonCards"));
    auto* cards = new QHBoxLayout(m_cards);
    cards->setContentsMargins(0, 8, 0, 8);
    cards->setSpacing(12);
    // Gets no text here: render() writes "Battle" or "Battle ON" from the state. The callback
    // cannot wait for the coroutine, so it detaches it.
    auto* battle = new MediaCard(
        QStringLiteral(":/assets/svg/icons/swor_fight.svg"), ZunoGlyph::swords,
        [this] { detach(toggleBattle()); }, m_cards);
    battle->setObjectName(QStringLiteral("battleCard"));
    m_battleLabel = battle->label;
    auto* sideBySide = new MediaCard(
        QString(), ZunoGlyph::columns,
        [this] {
            HapticUtils::lightFeedback();
            showSideBySideModelSelector();
        },
        m_cards);
    sideBySide->setObjectName(QStringLiteral("sideBySideCard"));
    sideBySide->label->setText(QStringLiteral("Side By Side"));
    cards->addWidget(battle, 1);
    cards->addWidget(sideBySide, 1);
    // applyTheme() casts every entry to MediaCard, so no other kind of widget may be added.
    m_mediaCards = {battle, sideBySide};
    column->addWidget(m_cards);

    // The callback changes only the cubit; the switch moves once the new state reaches render().
    const ToggleRow enhancement =
        buildToggleOption(this, QStringLiteral("enhancement"), ZunoGlyph::sparkle, texts.enhancePrompt(),
                          texts.enhancePromptDetail(), [this] {
                              HapticUtils::lightFeedback();
                              m_cubit->toggleEnhancementMode();
                          });
    m_enhancement = enhancement.toggle;
    column->addWidget(enhancement.row);
    const ToggleRow webSearch = buildToggleOption(
        this, QStringLiteral("webSearch"), ZunoGlyph::globe, texts.webSearch(),
        QStringLiteral("Fetch fresh information from the web to answer questions with up-to-date sources. "
                       "Great for current events, facts, prices, documentation, and links."),
        [this] {
            HapticUtils::lightFeedback();
            m_cubit->toggleWebSearch();
        });
    // The one row that is kept as a whole, because render() hides it in imagine mode.
    m_webSearchRow = webSearch.row;
    m_webSearch = webSearch.toggle;
    column->addWidget(webSearch.row);
    const ToggleRow saved = buildToggleOption(this, QStringLiteral("savedMessages"), ZunoGlyph::bookmark,
                                              QStringLiteral("Add context from saved messages"),
                                              QStringLiteral("Include saved messages as context"),
                                              [this] { detach(chooseSavedMessages()); });
    m_savedMessages = saved.toggle;
    column->addWidget(saved.row);
    const ToggleRow system = buildToggleOption(this, QStringLiteral("systemMessage"), ZunoGlyph::textFields,
                                               texts.addSystemMessage(), texts.addSystemMessageDetail(),
                                               [this] { switchSystemMessage(); });
    m_systemMessage = system.toggle;
    column->addWidget(system.row);

    // Connected and rendered only now, as render() uses the cards, the battle label and all four
    // switches without null checks. The first call shows the present state, which no signal would
    // announce. With `this` as context, the connection ends with the sheet.
    connect(m_cubit.get(), &CubitBase::stateChanged, this, [this] { render(m_cubit->state()); });
    render(m_cubit->state());
    applyTheme();
}

// Completes when the sheet has ended. The result is dropped, since the actions have already worked
// on the cubit by then.
QCoro::Task<> AIActionsBottomSheet::show(QWidget* context, std::shared_ptr<HomeCubit> cubit, Clock& clock) {
    auto* sheet = new AIActionsBottomSheet(std::move(cubit), context, clock);
    ZunoBottomSheet::Options options;
    options.objectName = QStringLiteral("aiActionsSheet");
    QCoro::Task<QVariant> showing = Sheets::show(context, sheet, options);
    co_await std::move(showing);
}

// Can run any number of times, as it only copies state into widgets. In imagine mode the
// comparison cards and the web search row disappear, while enhancement, saved messages and the
// system message stay. The casts hold because these four fields are filled only from
// ToggleRow::toggle.
void AIActionsBottomSheet::render(const HomeState& state) {
    const bool imagine = state.chatMode == ChatMode::imagine;
    m_cards->setVisible(!imagine);
    m_webSearchRow->setVisible(!imagine);
    m_battleLabel->setText(state.isBattleModeEnabled ? QStringLiteral("Battle ON")
                                                     : QStringLiteral("Battle"));
    static_cast<SheetSwitch*>(m_enhancement)->setOn(state.isEnhancementEnabled);
    static_cast<SheetSwitch*>(m_webSearch)->setOn(state.isWebSearchEnabled);
    // This row opens a selection instead of holding a setting, so no state stands behind its
    // switch.
    static_cast<SheetSwitch*>(m_savedMessages)->setOn(false);
    static_cast<SheetSwitch*>(m_systemMessage)->setOn(state.systemMessage.has_value());
}

// Finds titles, subtitles and icons by object name or type, so a row added through
// buildToggleOption() is styled with no change here. The constructor has to call it after the last
// row is built.
void AIActionsBottomSheet::applyTheme() {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& texts = ZunoContextExtension::textTheme(this);
    const QString onSurface = QStringLiteral("color: %1;").arg(colors.onSurface.name(QColor::HexArgb));
    QColor muted = colors.onSurface;
    muted.setAlphaF(0.7f);
    if (auto* title = findChild<QLabel*>(QStringLiteral("aiActionsTitle"))) {
        title->setFont(ZunoContextExtension::font(this, texts.titleLarge.withWeight(700)));
        title->setStyleSheet(onSurface);
    }
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("sheetRowTitle"))) {
        label->setFont(ZunoContextExtension::font(this, texts.bodyLarge.withWeight(600)));
        label->setStyleSheet(onSurface);
    }
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("sheetRowSubtitle"))) {
        label->setFont(ZunoContextExtension::font(this, texts.bodySmall));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(muted.name(QColor::HexArgb)));
    }
    for (ZunoSVGIcon* icon : findChildren<ZunoSVGIcon*>()) {
        icon->setColor(colors.onSurface);
    }
    // The card labels carry no shared object name, so the searches above miss them.
    for (QWidget* card : m_mediaCards) {
        static_cast<MediaCard*>(card)->restyle();
    }
    ZunoWidget::applyTheme();
}

// The one way out for the close button and the actions alike. It ends the sheet with an empty
// result.
void AIActionsBottomSheet::close() {
    Sheets::finish(this, QVariant());
}

// Everything needed after the first wait is copied into locals, because the sheet can be destroyed
// while the tutorial flag is being read. The shared pointers keep the cubit and the service alive;
// the QPointers show whether the sheet and its context still exist.
QCoro::Task<> AIActionsBottomSheet::toggleBattle() {
    HapticUtils::lightFeedback();
    QPointer self(this);
    const std::shared_ptr<HomeCubit> cubit = m_cubit;
    const QPointer<QWidget> context = m_context;
    const std::shared_ptr<VotingTutorialService> tutorials = serviceLocator().get<VotingTutorialService>();
    QCoro::Task<bool> reading = tutorials->hasSeenBattleModeTutorial();
    const bool seen = co_await std::move(reading);
    // Done without asking for `self`: the tap counts even if the sheet has gone in the meantime.
    cubit->toggleBattleMode();
    if (self) {
        self->close();
    }
    // The tutorial opens over the context, as the sheet has just been closed. It is marked as
    // completed only after its dialog has ended; if the context is gone, neither happens and the
    // tutorial stays due for a later time.
    if (context && !seen) {
        QCoro::Task<> tutorial = VotingTutorialDialog::open(context);
        co_await std::move(tutorial);
        QCoro::Task<> completing = tutorials->completeBattleModeTutorial();
        co_await std::move(completing);
    }
}

// Gives the ids the user accepted, or nullopt when the dialog ended in another way. The selector
// gets the ids already in use and half the window's height, for example 450 in a window 900 high.
// Without a context, the sheet itself carries the dialog.
QCoro::Task<std::optional<QStringList>> AIActionsBottomSheet::openSavedMessagesSelector() {
    const QList<SavedMessage> snippets = serviceLocator().get<SavedMessagesStorageService>()->getAll();
    QWidget* context = m_context ? m_context.data() : this;
    auto* selector = new SavedMessagesSelector(snippets, m_cubit->state().selectedSavedContextIds,
                                               context->window()->height() / 2);
    // Shared between this coroutine and the accepted handler, so the handler's target stays valid
    // whichever of the two lasts longer.
    auto chosen = std::make_shared<std::optional<QStringList>>();
    auto* dialog = new AdaptiveDialog(selector, QStringLiteral("Saved messages"));
    dialog->setObjectName(QStringLiteral("savedMessagesDialog"));
    connect(selector, &SavedMessagesSelector::accepted, dialog, [chosen, dialog](const QStringList& ids) {
        *chosen = ids;
        // Called after the ids are stored, because ending the dialog lets the waiting coroutine go
        // on and read them.
        dialog->finish(QStringLiteral("add"));
    });
    QCoro::Task<QString> asking = Dialogs::show(context, dialog);
    co_await std::move(asking);
    // Uses a local only: the sheet may be gone after the wait.
    co_return *chosen;
}

// Runs the selector and passes its choice to the cubit. Members may be used again only after the
// check of `self`, since the sheet can vanish while the dialog is open.
QCoro::Task<> AIActionsBottomSheet::chooseSavedMessages() {
    HapticUtils::lightFeedback();
    QPointer self(this);
    QCoro::Task<std::optional<QStringList>> choosing = openSavedMessagesSelector();
    const std::optional<QStringList> ids = co_await std::move(choosing);
    if (!self) {
        co_return;
    }
    // The row's switch always shows off, also after it was pressed.
    render(m_cubit->state());
    // Cancelling and accepting an empty selection are treated alike: the cubit is left alone and
    // the sheet stays open for another action.
    if (ids && !ids->isEmpty()) {
        m_cubit->addSavedContextIds(*ids);
        close();
    }
}

// With a message set, the press clears it and the sheet stays open, its switch going off through
// render(). Without one, the sheet closes and the editor page opens, so the switch does not go on
// here.
void AIActionsBottomSheet::switchSystemMessage() {
    HapticUtils::lightFeedback();
    if (m_cubit->state().systemMessage) {
        m_cubit->clearSystemMessage();
        return;
    }
    // Fetched before close(), so that nothing of the sheet is needed afterwards. The QPointer
    // covers a router that disappears during the closing; then there is no navigation.
    QPointer<ZunoRouter> router = m_context ? ZunoRouter::of(m_context) : nullptr;
    close();
    if (router) {
        router->goNamed(MainRouteName::systemMessageEditor);
    }
}

// Opens over the context, or over the sheet itself if the context is gone. Detached, because the
// card's callback cannot wait for it.
void AIActionsBottomSheet::showSideBySideModelSelector() {
    // The sheet stays open under the selector, which starts the comparison itself.
    detach(SideBySideModelSelector::open(m_context ? m_context.data() : this, m_cubit, m_clock));
}
