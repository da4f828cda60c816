/*
 * Runs the prompt bar: a row of controls, sections for attachments, snippets and the system
 * message, the text field with its send button, and a drop overlay. The controls mostly change the
 * home or attachment cubit; their state signals come back through onHomeState() and
 * onAttachmentState(), which redraw the bar and animate its height. An event filter on the editor
 * catches keys, the context menu and dragged files. Sending, pasting and clearing run as detached
 * coroutines, so after a wait they check through a QPointer that the bar still exists before
 * touching it.
 */
#include "features/home/widgets/ai_input.h"

#include "core/di/service_locator.h"
#include "core/errors/detached_task.h"
#include "core/helpers/log_helper.h"
#include "core/services/screen_context_service.h"
#include "core/services/showcase_service.h"
#include "core/showcase/showcase_scope.h"
#include "data/local/saved_messages_storage_service.h"
#include "features/home/cubit/context_cubit.h"
#include "features/home/cubit/home_cubit.h"
#include "features/home/cubit/persona_cubit.h"
#include "features/home/file_attachment/file_attachment_cubit.h"
#include "features/home/widgets/action_button_widget.h"
#include "features/home/widgets/ai_actions_bottom_sheet.h"
#include "features/home/widgets/ai_input_tour.h"
#include "features/home/widgets/ai_parameters_portal.h"
#include "features/home/widgets/app_context_chip.h"
#include "features/home/widgets/attachments/attachment_options_portal.h"
#include "features/home/widgets/attachments/attachment_preview_widget.h"
#include "features/home/widgets/battle_mode_section.h"
#include "features/home/widgets/models/list_of_models_page.h"
#include "features/home/widgets/saved_snippet_chips.h"
#include "features/home/widgets/send_button_widget.h"
#include "features/home/widgets/system_message_preview_widget.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_watch.h"
#include "platform/config/app_config.h"
#include "shared/services/dialogs.h"
#include "shared/services/global_message_service.h"
#include "shared/utils/haptic_utils.h"
#include "shared/utils/plain_tool_tip.h"
#include "shared/widgets/attachment_network_error_handler.h"
#include "shared/widgets/error_handling/cloud_storage_error_handler.h"
#include "shared/widgets/zuno_alert_dialog.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_focus_node.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "shared/widgets/zuno_text_field.h"
#include "start/router/zuno_router.h"
#include "start/theme/layout_helper.h"
#include "start/theme/zuno_context_extension.h"

#include "platform/time/clock.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <stdexcept>

namespace {

using namespace std::chrono_literals;

constexpr int kInputBarRowHeight = 32;
constexpr int kModelButtonMaxMobile = 80;
constexpr int kModelButtonMaxDesktop = 150;

/// The field's hint: this platform's send key and the configured voice and whisper hot keys.
QString promptHint() {
    // Read when a bar is built; the hint of that bar then stays as it is, and changed hot keys
    // show in the next one.
    const AppConfig config;
    return QStringLiteral(
               "Type your prompt...\n\n-> Press Ctrl+Enter to send message,\n-> Press %1 for Whisper "
               "mode,\n-> Press %2 for Voice mode")
        .arg(config.whisperFlowHotKey(), config.voiceHotKey());
}

// Used both to show the send button as busy and to refuse a second send. The empty check comes
// first because last() must not be called on an empty list.
bool lastMessageIsLoading(const HomeState& state) {
    return !state.unifiedMessages.isEmpty() && state.unifiedMessages.last().isLoading;
}

// A model with a missing or empty id counts as not chosen. The side-by-side send dereferences both
// its optionals on the strength of this check.
bool isChosenModel(const std::optional<OpenRouterModelModel>& model) {
    return model && model->id && !model->id->isEmpty();
}

// A message of nothing but spaces counts as none. The section's visibility and targetHeight() both
// ask here, so a hidden section never has room kept for it.
bool hasSystemMessage(const HomeState& state) {
    return state.systemMessage && !state.systemMessage->trimmed().isEmpty();
}

/// The drop overlay: a tinted cover with a card that invites the drop.
class DropOverlay : public QWidget {
public:
    explicit DropOverlay(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("dropOverlay"));
        // The overlay covers the whole bar during a drag. Letting the pointer through keeps the
        // drag events going to the widgets beneath, which take the files.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* centre = new QVBoxLayout(this);
        centre->setAlignment(Qt::AlignCenter);
        m_card = new QWidget(this);
        auto* column = new QVBoxLayout(m_card);
        column->setContentsMargins(20, 12, 20, 12);
        column->setSpacing(4);
        column->setSizeConstraint(QLayout::SetMinimumSize);
        ZunoSVGIcon::Options glyph;
        glyph.size = 24;
        glyph.glyph = ZunoGlyph::attachment;
        m_glyph = new ZunoSVGIcon(glyph, m_card);
        column->addWidget(m_glyph, 0, Qt::AlignHCenter);
        m_title = new QLabel(QStringLiteral("Drop files here"), m_card);
        m_title->setTextFormat(Qt::PlainText);
        m_title->setObjectName(QStringLiteral("dropOverlayTitle"));
        m_title->setAlignment(Qt::AlignCenter);
        column->addWidget(m_title);
        m_subtitle = new QLabel(QStringLiteral("Release to attach files to your message"), m_card);
        m_subtitle->setTextFormat(Qt::PlainText);
        m_subtitle->setObjectName(QStringLiteral("dropOverlaySubtitle"));
        m_subtitle->setAlignment(Qt::AlignCenter);
        m_subtitle->setWordWrap(true);
        column->addWidget(m_subtitle);
        centre->addWidget(m_card);
    }

    /// Shrinks the texts (the title to 12, the subtitle to 10 at the least) until they fit the bar.
    void fit() {
        const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
        const QString textColour = QStringLiteral("color: %1;").arg(colors.onSurface.name(QColor::HexArgb));
        m_glyph->setColor(colors.onSurface);
        // The text width left after 80 pixels for the card's margins and the space around it, but
        // at least 40: a bar 400 wide gives 320, one 100 wide gives 40.
        const int room = qMax(40, width() - 80);
        QFont title = font();
        title.setBold(true);
        QFont subtitle = font();
        // The card's margins, the glyph and the gaps between the three.
        const int fixed = 24 + 24 + 8;
        // Both sizes drop by one per round: 18/14, 17/13, 16/12, 15/11, 14/10, and then the
        // subtitle rests at 10 while the title goes on to 12. When nothing fits, the last pair
        // tried, 12/10, stays in the two fonts.
        for (int titleSize = 18, subtitleSize = 14; titleSize >= 12;
             --titleSize, subtitleSize = qMax(10, subtitleSize - 1)) {
            title.setPixelSize(titleSize);
            subtitle.setPixelSize(subtitleSize);
            const QFontMetrics titleMetrics(title);
            const QFontMetrics subtitleMetrics(subtitle);
            // The title has to fit on one line. The subtitle may wrap onto two, so its length is
            // held against twice the room.
            const bool wide = titleMetrics.horizontalAdvance(m_title->text()) <= room &&
                              subtitleMetrics.horizontalAdvance(m_subtitle->text()) <= 2 * room;
            // Counts one title line and two subtitle lines even if the subtitle needs only one. At
            // a height of 160 the texts may take 160 - 8 - 56 = 96 pixels.
            const bool low =
                fixed + titleMetrics.height() + 2 * subtitleMetrics.lineSpacing() <= height() - 8;
            if (wide && low) {
                break;
            }
        }
        m_title->setFont(title);
        m_title->setStyleSheet(textColour);
        m_subtitle->setFont(subtitle);
        m_subtitle->setStyleSheet(textColour);
        m_subtitle->setMaximumWidth(room);
        // One line when the bar is wide enough; a wrapped label would otherwise take its narrowest width.
        m_subtitle->setMinimumWidth(
            qMin(room, QFontMetrics(subtitle).horizontalAdvance(m_subtitle->text()) + 2));
        // Caps the subtitle at the two lines the loop above reckoned with, plus 2 pixels to spare.
        m_subtitle->setMaximumHeight(2 * QFontMetrics(subtitle).lineSpacing() + 2);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        fit();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ZunoThemeData& theme = ZunoContextExtension::theme(this);
        QColor cover = theme.colorExtension ? theme.colorExtension->cyan : theme.colorScheme.primary;
        cover.setAlphaF(0.9f);
        painter.fillRect(rect(), cover);
        painter.setPen(QPen(theme.colorScheme.surface, 2));
        painter.setBrush(theme.colorScheme.surface);
        // The card widget only lays out its children; its panel is painted here, behind them, at
        // the card's geometry. The inset of 1 keeps the outer half of the 2-pixel pen inside the
        // card's rectangle.
        painter.drawRoundedRect(QRectF(m_card->geometry()).adjusted(1, 1, -1, -1), 16, 16);
    }

private:
    QWidget* m_card = nullptr;
    ZunoSVGIcon* m_glyph = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
};

/// The hairline across the top of the bar.
class Hairline : public QWidget {
public:
    explicit Hairline(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const bool dark = ZunoContextExtension::colorScheme(this).isDark;
        painter.fillRect(rect(), dark ? QColor(255, 255, 255, 180) : QColor(0, 0, 0, 40));
    }
};

}  // namespace

// The order of the steps matters. The children and the height animation exist before the first
// render, because renderControls() uses the send button and renderSections() ends in
// updateHeight(). The text is set before the state signals are connected, and the tour is
// scheduled last.
AIInput::AIInput(Dependencies dependencies, std::optional<QString> initialText, QWidget* parent)
    : ZunoWidget(parent), m_deps(std::move(dependencies)) {
    setObjectName(QStringLiteral("aiInput"));
    setAcceptDrops(true);
    ServiceLocator& locator = serviceLocator();
    // Both services are optional. Without the showcase service there is no tour; without the
    // screen context service there is no monitoring and no context chip.
    m_showcase = locator.isRegistered<ShowcaseService>() ? locator.get<ShowcaseService>() : nullptr;
    m_screenContext =
        locator.isRegistered<ScreenContextService>() ? locator.get<ScreenContextService>() : nullptr;

    if (m_screenContext) {
        // Paired with the stop call in the destructor, under the same null check.
        m_screenContext->startMonitoringFocusedApp();
    }
    m_tourScope = new ShowcaseScope(QString::fromLatin1(kTourScope), this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    column->addWidget(new Hairline(this));
    column->addSpacing(8);
    auto* controlRow = new QWidget(this);
    controlRow->setObjectName(QStringLiteral("aiInputControlRow"));
    controlRow->setFixedHeight(kInputBarRowHeight);
    buildControlRow(controlRow);
    column->addWidget(controlRow);
    column->addSpacing(16);

    AttachmentPreviewWidget::Options previews;
    previews.onRemove = [this](const QString& id) { m_deps.attachments->removeAttachment(id); };
    previews.maxHeight = kSectionHeight;
    previews.animationDuration = 300ms;
    m_previews = new AttachmentPreviewWidget(m_deps.attachments, previews, clock(), this);
    // The three sections each have this fixed height, and targetHeight() adds the same constant
    // for each one in use. Change the two together, or the text field gains or loses the
    // difference.
    m_previews->setFixedHeight(kSectionHeight);
    column->addWidget(m_previews);
    m_snippets =
        new SavedSnippetChips([this](const QString& id) { m_deps.home->removeSavedContextId(id); }, this);
    m_snippets->setFixedHeight(kSectionHeight);
    column->addWidget(m_snippets);
    m_systemMessage = new SystemMessagePreviewWidget(
        m_deps.home->state().systemMessage.value_or(QString()), [this] { m_deps.home->clearSystemMessage(); },
        [this] {
            // The router is looked up at the click, not when the bar is built, and the click does
            // nothing if there is none.
            if (ZunoRouter* router = ZunoRouter::of(this)) {
                router->push(QStringLiteral("/home/system-message"));
            }
        },
        this);
    m_systemMessage->setFixedHeight(kSectionHeight);
    column->addWidget(m_systemMessage);

    ZunoTextField::Options field;
    field.text = initialText.value_or(QString());
    field.hintText = promptHint();
    field.maxLines = 100;
    field.fillsHeight = true;
    // The editor's own document margin (4) adds to these: the text starts 8 from the field's top, and the
    // hint at rest has room down to its send key's line (its third, after a blank one).
    field.contentPadding = QMargins(8, 4, 8 + SendButtonWidget::kSize, 2);
    field.onSubmitted = [this] {
        if (!text().trimmed().isEmpty()) {
            detach(handleSendMessage());
        }
    };
    field.onChanged = [this](const QString&) { onTextChanged(); };
    m_field = new ZunoTextField(field, nullptr, this);
    m_field->setObjectName(QStringLiteral("promptField"));
    // This filter serves only to follow the field's moves and resizes. The two on the editor below
    // do the work for keys, menu and drags.
    m_field->installEventFilter(this);
    column->addWidget(m_field, 1);
    if (QPlainTextEdit* edit = editor()) {
        edit->setObjectName(QStringLiteral("promptEdit"));
        edit->installEventFilter(this);
        // In a scroll area the editor itself gets the keys, while context menu and drag events
        // arrive at its viewport, so both are watched.
        edit->viewport()->installEventFilter(this);
        edit->setContextMenuPolicy(Qt::DefaultContextMenu);
    }
    // Set first, so that onTextChanged() takes the initial text as already seen.
    m_lastObservedText = field.text;
    // The field holds this text already; the call is here to put the cursor at its end.
    setText(field.text);

    // The send button and the overlay are children of the bar but in no layout: placeOverlays()
    // positions them, the button over the field's lower right corner.
    m_send = new SendButtonWidget([this] { detach(handleSendMessage()); }, this);
    m_dropOverlay = new DropOverlay(this);
    m_dropOverlay->hide();

    m_height = new QVariantAnimation(this);
    m_height->setDuration(kHeightAnimationMs);
    m_height->setEasingCurve(QEasingCurve::InOutBack);
    // The InOutBack curve swings past both ends of the range, so a growing bar would first dip
    // below its starting height. The lower bound keeps that dip from squeezing the bar under
    // kBaseHeight.
    connect(m_height, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setFixedHeight(qMax(kBaseHeight, value.toInt())); });

    connect(m_deps.home.get(), &CubitBase::stateChanged, this, [this] { onHomeState(); });
    connect(m_deps.attachments.get(), &CubitBase::stateChanged, this, [this] { onAttachmentState(); });
    renderControls(m_deps.home->state());
    // Records what has just been taken into account, so a first attachment signal with the same
    // list causes no second render.
    m_shownAttachments = m_deps.attachments->state().attachments;
    // Sets the first height outright. The updateHeight() at the end of renderSections() then finds
    // the target already reached, and a new bar appears without an animation.
    setFixedHeight(targetHeight());
    renderSections();
    scheduleTour();
}

AIInput::~AIInput() {
    // Drops the pending debounce call while the bar is still whole, since its callback uses the
    // field and the bar.
    m_debounce.reset();
    if (m_screenContext) {
        m_screenContext->stopMonitoringFocusedApp();
    }
    // The attachment cubit is closed along with the bar, although it is held by a shared pointer.
    // Whoever shares it must not count on it after the bar has gone; the home cubit is left open.
    m_deps.attachments->close();
}

// Falls back to the system clock when none was given. The debounce, the tour delay, the portals
// and the sheets take their time from here; the height animation runs on Qt's own timing.
Clock& AIInput::clock() const {
    return m_deps.clock ? *m_deps.clock : Clock::system();
}

// Null when the field's inner editor is of another class, so check the result before using it.
QPlainTextEdit* AIInput::editor() const {
    return qobject_cast<QPlainTextEdit*>(m_field->editor());
}

QString AIInput::text() const {
    return m_field->text();
}

// Replaces the whole text and leaves the cursor at its end, so typing or dictation goes on after
// it.
void AIInput::setText(const QString& text) {
    m_field->setText(text);
    if (QPlainTextEdit* edit = editor()) {
        QTextCursor cursor = edit->textCursor();
        cursor.movePosition(QTextCursor::End);
        edit->setTextCursor(cursor);
    }
}

QList<QWidget*> AIInput::tourAnchors() const {
    // While a banner stands in its place the model button is hidden, and its step with it.
    return {m_modelButton, m_webSearch, m_attachPortal, m_parametersPortal, m_aiActions, m_clear, m_expand};
}

// Runs in the constructor before the text field and the send button exist, so nothing here may
// touch them outside a click handler. Handlers that only need the engine capture the shared
// pointer instead of the bar.
void AIInput::buildControlRow(QWidget* rowHost) {
    auto* row = new QHBoxLayout(rowHost);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(8);
    const std::shared_ptr<HomeCubit> home = m_deps.home;

    ZunoButton::Options model;
    model.height = 28;
    model.padding = QMargins(10, 0, 10, 0);
    model.textStyle = ZunoTextStyle{QString(), 10, 600, QColor()};
    model.onPressed = [this] { detach(openModelSheet()); };
    m_modelButton = new ZunoButton(model, rowHost);
    m_modelButton->setObjectName(QStringLiteral("modelButton"));
    m_modelButton->setMinimumHeight(20);
    row->addWidget(m_modelButton);
    // One banner per combination: neither flag, side by side, and research. They share the model
    // button's place in the row, and renderControls() decides which of them is seen.
    for (const auto& [sideBySide, research] : {std::pair{false, false}, {true, false}, {false, true}}) {
        auto* banner = new BattleModeSection(home, sideBySide, research, rowHost);
        m_banners.append(banner);
        row->addWidget(banner);
    }

    m_webSearch = new ActionButtonWidget(
        {ZunoGlyph::globe, ZunoGlyph::globe, false, [home] { home->toggleWebSearch(); }, true}, rowHost);
    m_webSearch->setObjectName(QStringLiteral("webSearchButton"));
    row->addWidget(m_webSearch);

    // Made without a parent because it goes to the portal as its child; the row gets the portal,
    // not the button.
    auto* attachButton = new ActionButtonWidget(
        {ZunoGlyph::attachment, ZunoGlyph::attachment, false, [home] { home->toggleAttachmentPortal(); }});
    attachButton->setObjectName(QStringLiteral("attachButton"));
    AttachmentOptionsPortal::Options attach;
    attach.child = attachButton;
    const std::shared_ptr<FileAttachmentCubit> attachments = m_deps.attachments;
    attach.callbacks.onCreateImage = [home] {
        HapticUtils::lightFeedback();
        home->switchToChatMode(ChatMode::imagine);
    };
    attach.callbacks.onEditImage = [home] {
        HapticUtils::lightFeedback();
        home->switchToChatMode(ChatMode::imagine);
    };
    // The picker runs as a detached task, so the handler returns at once. The result comes back
    // through the attachment cubit's state signal and onAttachmentState().
    attach.callbacks.onSelectFiles = [attachments] {
        HapticUtils::lightFeedback();
        detach(attachments->pickFiles());
    };
    attach.callbacks.onSelectImages = [attachments] {
        HapticUtils::lightFeedback();
        detach(attachments->pickImages());
    };
    attach.callbacks.onTakePhoto = [] {
        HapticUtils::lightFeedback();
        GlobalMessageService::show(MessageType::info,
                                   QStringLiteral("Camera is only available on mobile devices"));
    };
    attach.callbacks.onDismiss = [home] { home->closeAttachmentPortal(); };
    m_attachPortal = new AttachmentOptionsPortal(attach, clock(), rowHost);
    row->addWidget(m_attachPortal);

    m_parameters = new ActionButtonWidget(
        {ZunoGlyph::tune, ZunoGlyph::tune, false, [home] { home->toggleParametersPortal(); }});
    m_parameters->setObjectName(QStringLiteral("parametersButton"));
    AIParametersPortal::Options parameters;
    parameters.trigger = m_parameters;
    // Only the starting values; renderControls() hands later ones to the portal.
    parameters.parameters = home->state().modelParameters;
    parameters.selectedModel = home->state().selectedModel;
    // The portal's edits go to the engine first and return to the portal with the next state, so
    // the engine's copy is the one that counts.
    parameters.onChanged = [home](const AIModelParameters& changed) { home->updateModelParameters(changed); };
    parameters.onClose = [home] { home->closeParametersPortal(); };
    m_parametersPortal = new AIParametersPortal(parameters, clock(), rowHost);
    row->addWidget(m_parametersPortal);

    m_aiActions =
        new ActionButtonWidget({ZunoGlyph::sparkle, ZunoGlyph::sparkle, false,
                                [this] { detach(AIActionsBottomSheet::show(this, m_deps.home, clock())); }},
                               rowHost);
    m_aiActions->setObjectName(QStringLiteral("aiActionsButton"));
    row->addWidget(m_aiActions);

    // Without the screen context service the row simply has no chip.
    if (m_screenContext) {
        m_contextChip = new AppContextChip(home, m_screenContext, rowHost);
        row->addWidget(m_contextChip);
    }
    row->addStretch(1);

    m_clear = new ActionButtonWidget(
        {ZunoGlyph::eraser, std::nullopt, false, [this] { detach(handleClearInput()); }}, rowHost);
    m_clear->setObjectName(QStringLiteral("clearInputButton"));
    row->addWidget(m_clear);
    m_expand = new ActionButtonWidget(
        {ZunoGlyph::expand, ZunoGlyph::collapse, false, [this] { toggleExpanded(); }, true}, rowHost);
    m_expand->setObjectName(QStringLiteral("expandInputButton"));
    row->addWidget(m_expand);

    // The icon-only buttons are named by the words the guided tour gives them.
    new LocalizationWatch(this, [this, attachButton] {
        const AppLocalizations& texts = AppLocalizations::of(this);
        m_webSearch->setToolTip(texts.showcaseWebSearch());
        attachButton->setToolTip(texts.showcaseAttachment());
        m_parameters->setToolTip(texts.showcaseParameters());
        m_aiActions->setToolTip(texts.showcaseAIActions());
        m_clear->setToolTip(texts.showcaseClearInput());
        m_expand->setToolTip(texts.showcaseExpandInput());
    });
}

// Brings the whole control row in line with the given state. It is called for state signals, for
// attachment changes and from applyTheme(), often with nothing new, so each step must bear being
// repeated.
void AIInput::renderControls(const HomeState& state) {
    const bool imagine = state.chatMode == ChatMode::imagine;
    // The model the next send goes to: the engine's selection, restored or picked, else its default id.
    const QString defaultModel = QString::fromLatin1(HomeCubit::kDefaultModelId);
    const std::optional<OpenRouterModelModel>& model = state.selectedModel;
    // Falls back step by step: the model's name, then its id, then the default id when the model
    // has neither or none is selected.
    m_modelName = model ? model->name.value_or(model->id.value_or(defaultModel)) : defaultModel;
    fitModelButton();
    const std::optional<ComparisonMode> banner = BattleModeSection::activeMode(state);
    // The model button and a banner exclude each other: no active comparison mode shows the
    // button, an active one shows the banner whose mode() matches.
    m_modelButton->setVisible(!banner);
    for (BattleModeSection* section : m_banners) {
        section->setVisible(banner && section->mode() == *banner);
    }
    // Imagine mode hides the web search and parameter controls, but their values are still passed
    // on below, so they are up to date when another mode shows them again.
    m_webSearch->setVisible(!imagine);
    m_webSearch->setActive(state.isWebSearchEnabled);
    m_attachPortal->setVisibleFlag(state.isAttachmentPortalVisible);
    m_parametersPortal->setVisible(!imagine);
    m_parametersPortal->setParameters(state.modelParameters);
    m_parametersPortal->setSelectedModel(state.selectedModel);
    m_parametersPortal->setVisibleFlag(state.isParametersPortalVisible);
    const bool picking =
        m_deps.attachments->state().isPickingFiles || m_deps.attachments->state().isPickingImages;
    // Besides a loading answer, an open file or image picker also makes the button busy. That part
    // lives in the attachment cubit, which is why onAttachmentState() calls this method too.
    m_send->setBusy(lastMessageIsLoading(state) || picking);
}

void AIInput::renderSections() {
    const HomeState& state = m_deps.home->state();
    const QList<AttachmentModel>& attachments = m_deps.attachments->state().attachments;
    m_previews->setAttachments(attachments);
    m_previews->setVisible(!attachments.isEmpty());
    // Goes to the snippet store only when the list of selected ids has changed, not at every state
    // signal. With no ids, or no store registered, the chips are given an empty snippet list.
    if (state.selectedSavedContextIds != m_shownSnippetIds) {
        m_shownSnippetIds = state.selectedSavedContextIds;
        const QList<SavedMessage> snippets =
            state.selectedSavedContextIds.isEmpty() ||
                    !serviceLocator().isRegistered<SavedMessagesStorageService>()
                ? QList<SavedMessage>()
                : serviceLocator().get<SavedMessagesStorageService>()->getAll();
        m_snippets->setChips(state.selectedSavedContextIds, snippets);
    }
    m_snippets->setVisible(!state.selectedSavedContextIds.isEmpty());
    // The same comparison for the system message: the preview is set only when the state's message
    // differs from the one shown.
    if (state.systemMessage != m_shownSystemMessage) {
        m_shownSystemMessage = state.systemMessage;
        m_systemMessage->setMessage(state.systemMessage.value_or(QString()));
    }
    m_systemMessage->setVisible(hasSystemMessage(state));
    // Comes last, so that a section appearing or going and the room for it change in the same
    // pass.
    updateHeight();
}

// Works from the cubits' state and not from isVisible(), which is false for children of a bar that
// has not been shown yet, as in the constructor. Attachments plus a system message, for example,
// give kBaseHeight + 2 * kSectionHeight.
int AIInput::targetHeight() const {
    const HomeState& state = m_deps.home->state();
    int height = kBaseHeight;
    int sections = 0;
    if (m_deps.attachments->state().hasAttachments()) {
        sections += kSectionHeight;
    }
    if (!state.selectedSavedContextIds.isEmpty()) {
        sections += kSectionHeight;
    }
    if (hasSystemMessage(state)) {
        sections += kSectionHeight;
    }
    if (m_expanded) {
        // The sections share the expanded height, so the bar never outgrows its window.
        const int windowHeight = window() ? window()->height() : kBaseHeight;
        // The larger of the two wins: in a window so low that the expanded height would fall below
        // the normal one, the bar keeps the normal one.
        return qMax(height + sections, windowHeight - kExpandedInset);
    }
    return height + sections;
}

void AIInput::updateHeight() {
    const int target = targetHeight();
    const bool running = m_height->state() == QAbstractAnimation::Running;
    // Nothing to do when the running animation already heads for this target or the resting bar
    // already has it. Without this check each state signal during an animation would start it
    // over.
    if ((running && m_height->endValue().toInt() == target) || (!running && height() == target)) {
        return;
    }
    m_height->stop();
    // Starts from the height of this moment, so a target that changes halfway bends the movement
    // instead of making the bar jump.
    m_height->setStartValue(height());
    m_height->setEndValue(target);
    m_height->start();
}

void AIInput::toggleExpanded() {
    m_expanded = !m_expanded;
    // Sets the button's active state along with m_expanded; its second glyph is the collapse sign.
    m_expand->setActive(m_expanded);
    updateHeight();
}

void AIInput::onTextChanged() {
    if (text() == m_lastObservedText) {
        return;
    }
    // Each change replaces the call held in m_debounce, so the text is taken in once it has rested
    // for kDebounceMs, not at every key.
    m_debounce = clock().schedule(std::chrono::milliseconds(kDebounceMs), [this] {
        m_lastObservedText = text();
        update();
    });
}

// Sending.

std::optional<QString> AIInput::personaContextText(const std::optional<PersonaModel>& persona,
                                                   const QList<ContextModel>& contexts) {
    // Gives nothing, not an empty string, when there is neither persona nor context, so
    // createChat() can tell the two apart. With the description "Be brief" and one context the
    // result is that line, a blank line, "Active Contexts:" and one line of the form "- name
    // (type): summary".
    if (!persona && contexts.isEmpty()) {
        return std::nullopt;
    }
    QString text;
    if (persona) {
        text += persona->description + u'\n';
    }
    if (!contexts.isEmpty()) {
        text += QStringLiteral("\nActive Contexts:\n");
        for (const ContextModel& context : contexts) {
            // The three values go into one arg() call, which replaces all markers in a single
            // pass. In a chain of calls, a "%2" inside a context's name would be taken for a
            // marker.
            text +=
                QStringLiteral("- %1 (%2): %3\n").arg(context.name, toString(context.type), context.summary);
        }
    }
    return text;
}

QCoro::Task<> AIInput::handleSendMessage() {
    QPointer self(this);
    // The keyboard stays in (or comes back to) the prompt field, so the next message can be typed at once
    // and a screen reader is not left on nothing while the answer comes.
    if (QPlainTextEdit* edit = editor(); edit != nullptr && edit->isVisible()) {
        edit->setFocus(Qt::OtherFocusReason);
    }
    // The text and both states are copied here, before the first wait. What is sent is what stood
    // there when the user pressed send, even if the cubits publish new states meanwhile.
    const QString prompt = text();
    const FileAttachmentState attachmentState = m_deps.attachments->state();
    const bool hadAttachments = attachmentState.hasAttachments();
    if (prompt.trimmed().isEmpty() && !hadAttachments) {
        CloudStorageErrorHandler::showWarning(
            this, QStringLiteral("Please enter a message or attach files before sending"), 3s);
        co_return;
    }
    const HomeState state = m_deps.home->state();
    // The engine's loading flag alone would leave a gap between the press and the moment its
    // message shows up. m_sending covers that gap, and the rest of the send.
    if (lastMessageIsLoading(state) || m_sending) {
        co_return;
    }
    m_sending = true;
    // Keeps the engine alive for the whole send, even if the bar is destroyed during a wait.
    const std::shared_ptr<HomeCubit> home = m_deps.home;
    std::exception_ptr failure;
    try {
        // The comparison modes check their needs first and warn without sending. The field is
        // cleared only behind a finished send, so each refusal leaves the text in place. If both
        // flags are set, battle mode is taken.
        if (state.isBattleModeEnabled || state.isSideBySideModeEnabled) {
            const QString mode = state.isBattleModeEnabled ? QStringLiteral("Battle mode")
                                                           : QStringLiteral("Side by Side mode");
            if (hadAttachments) {
                CloudStorageErrorHandler::showWarning(
                    this,
                    mode + QStringLiteral(" doesn't support attachments yet. Please disable ") + mode +
                        QStringLiteral(" or remove attachments."),
                    4s);
            } else if (state.isBattleModeEnabled) {
                if (state.favoriteModels.size() < 2) {
                    // The engine would drop the prompt; keep it and say what is missing.
                    CloudStorageErrorHandler::showWarning(
                        this,
                        QStringLiteral(
                            "Battle mode needs at least two favourite models. Your message was not sent."),
                        4s);
                } else {
                    QCoro::Task<> battle = home->sendBattleModeMessage(prompt);
                    co_await std::move(battle);
                    // The bar may have been closed while the send was under way; the send itself
                    // then still finishes, and only the clearing is skipped.
                    if (self) {
                        clearInputAfterSend();
                    }
                }
            } else if (!isChosenModel(state.sideBySideModelA) || !isChosenModel(state.sideBySideModelB)) {
                logDebug(
                    QStringLiteral("Side By Side mode active but no models available for sending message"));
                CloudStorageErrorHandler::showWarning(
                    this,
                    QStringLiteral("Choose two models for Side by Side mode. Your message was not sent."),
                    4s);
            } else {
                QCoro::Task<> comparing =
                    home->sendSideBySideModeMessage(*state.sideBySideModelA, *state.sideBySideModelB, prompt);
                co_await std::move(comparing);
                if (self) {
                    clearInputAfterSend();
                }
            }
        } else {
            std::optional<QString> persona;
            // Persona and contexts go along in write mode only. Both cubits are optional, and a
            // missing one counts as no persona or no contexts.
            if (state.chatMode == ChatMode::write) {
                persona = personaContextText(
                    m_deps.personas ? m_deps.personas->state().selectedPersona : std::nullopt,
                    m_deps.contexts ? m_deps.contexts->state().activeContexts : QList<ContextModel>());
            }
            if (!hadAttachments) {
                QCoro::Task<> sending = home->createChat(prompt, std::nullopt, persona);
                co_await std::move(sending);
                if (self) {
                    clearInputAfterSend();
                }
            } else {
                // The captures live in the lambda object and not in the coroutine it returns.
                // Keeping the operation as a local of this coroutine holds them alive across the
                // wait below. It captures copies and the engine, not the bar.
                const QList<AttachmentModel> pending = attachmentState.attachments;
                const AttachmentNetworkErrorHandler::SendOperation operation =
                    [home, prompt, pending, persona]() -> QCoro::Task<QList<AttachmentModel>> {
                    QCoro::Task<> sending = home->createChat(prompt, pending, persona);
                    co_await std::move(sending);
                    co_return pending;
                };
                QCoro::Task<std::optional<QList<AttachmentModel>>> guarded =
                    AttachmentNetworkErrorHandler::handleNetworkOperation(pending, this, operation);
                const std::optional<QList<AttachmentModel>> sent = co_await std::move(guarded);
                // An empty result means the handler came back without a sent list; text and
                // attachments then stay for another try.
                if (self && sent) {
                    clearInputAfterSend();
                }
            }
        }
    } catch (...) {
        // The exception is carried out of the try block so that m_sending is released first, after
        // success and failure alike. A retry offered by handleSendError() would otherwise be
        // turned away by the m_sending check above.
        failure = std::current_exception();
    }
    // Past this line members are used, which needs a living bar.
    if (!self) {
        co_return;
    }
    m_sending = false;
    if (failure) {
        handleSendError(failure, hadAttachments);
    }
}

void AIInput::clearInputAfterSend() {
    // The committed prefix is not visible as such, but handOver() puts it before dictated text. If
    // it stayed, the next dictation would bring back words that have already been sent.
    m_committedPrefix.clear();
    m_field->setText(QString());
    m_deps.attachments->clearAttachments();
}

void AIInput::handleSendError(const std::exception_ptr& error, bool hadAttachments) {
    const QString operation =
        hadAttachments ? QStringLiteral("send message with attachments") : QStringLiteral("send message");
    QPointer self(this);
    // The retry callback may run long after this call, so it holds a QPointer. It sends whatever
    // the field and the attachments hold by then; the failed send has not cleared them.
    detach(CloudStorageErrorHandler::handleError(this, error, operation, [self] {
        if (self) {
            detach(self->handleSendMessage());
        }
    }));
}

// Keys and paste.

bool AIInput::handleKeyEvent(const QKeyEvent& event) {
    // True means the key is used up and eventFilter() keeps it from the editor; false lets the
    // editor treat it as usual.
    if (event.type() != QEvent::KeyPress) {
        return false;
    }
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const bool chord = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    // Ctrl+V or Meta+V counts with further modifiers too, so Ctrl+Shift+V pastes as well. Insert
    // must come with Shift and nothing else.
    const bool paste = (chord && event.key() == Qt::Key_V) ||
                       (event.key() == Qt::Key_Insert && modifiers == Qt::ShiftModifier);
    // Takes the main Return key only: the keypad's key is Qt::Key_Enter, and the keypad modifier
    // is ruled out besides. Ctrl+Shift+Return sends too.
    const bool send = chord && event.key() == Qt::Key_Return && !(modifiers & Qt::KeypadModifier);
    if (!paste && !send) {
        return false;
    }
    // A held key repeats nothing: neither a second paste nor a line break from the field.
    if (event.isAutoRepeat()) {
        return true;
    }
    if (paste) {
        // The editor's own paste knows nothing of attachments, so the key goes to
        // handleClipboardPaste() and is kept from the editor; otherwise text would go in twice.
        detach(handleClipboardPaste());
        return true;
    }
    // With nothing to send the key is still used up: no line break goes into the field, and the
    // warning in handleSendMessage() does not appear.
    if (text().trimmed().isEmpty() && !m_deps.attachments->state().hasAttachments()) {
        return true;
    }
    detach(handleSendMessage());
    return true;
}

QCoro::Task<> AIInput::handleClipboardPaste() {
    QPointer self(this);
    bool attached = false;
    try {
        // Files and images come first, and text is pasted only when nothing was attached. An
        // exception counts as "nothing attached", so it is logged and the text gets its chance.
        QCoro::Task<bool> pasting = m_deps.attachments->pasteFiles();
        attached = co_await std::move(pasting);
    } catch (const std::exception& error) {
        logDebug(QStringLiteral("No media content in clipboard: ") + QString::fromUtf8(error.what()));
    }
    if (!self || attached) {
        co_return;
    }
    // Read after the wait, so it is the clipboard's content of this moment. Text of nothing but
    // spaces and line breaks is not pasted.
    const QString clipboard = QGuiApplication::clipboard()->text();
    if (!clipboard.trimmed().isEmpty()) {
        handleTextPaste(clipboard);
    }
}

void AIInput::handleTextPaste(const QString& pasted) {
    QPlainTextEdit* edit = editor();
    if (!edit) {
        GlobalMessageService::show(MessageType::error, QStringLiteral("Failed to paste text"));
        return;
    }
    // textCursor() returns a copy. insertText() changes the document through it, replacing a
    // selection if there is one, and setTextCursor() then moves the visible cursor behind the
    // pasted text.
    QTextCursor cursor = edit->textCursor();
    cursor.insertText(pasted);
    edit->setTextCursor(cursor);
    GlobalMessageService::show(MessageType::success, QStringLiteral("Text pasted successfully"));
}

// Clearing.

QCoro::Task<QString> AIInput::showClearConfirmationDialog(QString confirmLabel, QString message,
                                                          QString title) {
    // The three strings are taken by value because callers pass temporaries, which are gone while
    // the dialog is still waiting; a coroutine keeps its value parameters until it ends.
    ZunoAlertDialog::Options options;
    options.objectName = QStringLiteral("clearInputDialog");
    options.title = title;
    options.iconRole = QStringLiteral("clear");
    const ColorsExtension* extra = ZunoContextExtension::colorExtension(this);
    // The first string of each action is the answer the callers compare with, so "confirm" must
    // stay the same here and there; only the second is shown. The fixed red stands in when the
    // theme has no colour extension.
    options.actions = {{QStringLiteral("cancel"), QStringLiteral("Cancel")},
                       {QStringLiteral("confirm"), confirmLabel, extra ? extra->red : QColor(0xFFDD2D3A)}};
    auto* dialog = new ZunoAlertDialog(options);
    dialog->addText(message);
    QCoro::Task<QString> asking = Dialogs::show(this, dialog);
    const QString answer = co_await std::move(asking);
    // Nothing after the wait uses the bar, so no QPointer is needed here. The callers make that
    // check before they clear anything.
    HapticUtils::lightFeedback();
    co_return answer;
}

QCoro::Task<> AIInput::handleClearInput() {
    QPointer self(this);
    const bool hasText = !text().trimmed().isEmpty();
    const qsizetype count = m_deps.attachments->state().attachmentCount();
    // What is there decides the question: text and attachments, attachments alone, or text alone.
    // With neither, no dialog appears. Any answer other than "confirm" changes nothing.
    if (hasText && count > 0) {
        QCoro::Task<QString> asking = showClearConfirmationDialog(
            QStringLiteral("Clear All"),
            QStringLiteral("This will clear both your text and attachments. Are you sure?"),
            QStringLiteral("Clear Input"));
        const QString answer = co_await std::move(asking);
        if (self && answer == u"confirm") {
            clearAllInput();
        }
    } else if (count > 0) {
        // The count is put into the question: 3 gives "all 3 attached files", while 1 leaves out
        // the plural s. It was read before the dialog opened.
        QCoro::Task<QString> asking = showClearConfirmationDialog(
            QStringLiteral("Clear"),
            QStringLiteral("This will remove all %1 attached file%2. Are you sure?")
                .arg(count)
                .arg(count >= 2 ? QStringLiteral("s") : QString()),
            QStringLiteral("Clear Attachments"));
        const QString answer = co_await std::move(asking);
        if (self && answer == u"confirm") {
            m_deps.attachments->clearAttachments();
        }
    } else if (hasText) {
        QCoro::Task<QString> asking = showClearConfirmationDialog(
            QStringLiteral("Clear"), QStringLiteral("This will clear your message. Are you sure?"),
            QStringLiteral("Clear Text"));
        const QString answer = co_await std::move(asking);
        if (self && answer == u"confirm") {
            m_field->setText(QString());
        }
    }
}

void AIInput::clearAllInput() {
    // The prefix goes too, as in clearInputAfterSend(), or the next dictated text would bring it
    // back into the emptied field.
    m_committedPrefix.clear();
    m_field->setText(QString());
    m_deps.attachments->clearAttachments();
}

// The engine's state.

void AIInput::onHomeState() {
    // Hand-overs call back into the engine, which publishes again at once; take those states in turn.
    if (m_inHandOver) {
        // Only notes that something newer came. The loop below reads the state afresh, so several
        // nested signals end up in one more round.
        m_handOverAgain = true;
        return;
    }
    m_inHandOver = true;
    // Goes round until a pass publishes nothing new. That is why handOver() has to take back each
    // request it serves: one left standing would be served again in each further round.
    do {
        m_handOverAgain = false;
        handOver(m_deps.home->state());
    } while (m_handOverAgain);
    m_inHandOver = false;
    // Rendering waits for the loop to end, so it happens once, from the final state, and not for
    // each state in between.
    renderControls(m_deps.home->state());
    renderSections();
}

void AIInput::handOver(const HomeState& state) {
    // The commit comes before the dictated text: it must save what the field holds now, before
    // setText() below replaces it.
    if (state.shouldCommitInput) {
        m_committedPrefix = text().trimmed();
        m_deps.home->resetCommitInput();
    }
    // Reads the state from the cubit again, because the reset above may have published a newer
    // one. The later steps do the same after their own resets.
    if (const std::optional<QString> dictated = m_deps.home->state().voiceInputText) {
        QString combined = *dictated;
        // Dictated text replaces what follows the prefix instead of being added to it. With the
        // prefix "Buy milk", "and eggs" gives "Buy milk and eggs", and a later "and eggs today"
        // gives "Buy milk and eggs today". An empty dictation leaves the prefix without a trailing
        // space.
        if (!m_committedPrefix.isEmpty()) {
            combined =
                m_committedPrefix + (dictated->isEmpty() ? QString() : QStringLiteral(" ")) + *dictated;
        }
        setText(combined);
        // Takes the request back, so a later state signal does not write the same words over what
        // the user has typed since.
        m_deps.home->updateVoiceInputText(std::nullopt);
    }
    handleHomeCubitErrors(m_deps.home->state());
    // A prefilled text replaces the whole field. As the last step it also wins over dictated text
    // that arrived in the same round.
    if (const std::optional<QString> prefilled = m_deps.home->state().prefilledInputText) {
        setText(*prefilled);
        // Typing goes on after the text, but a request put in reads from its start: one that ends in line
        // breaks would otherwise show only its empty last line.
        if (QPlainTextEdit* edit = editor()) {
            edit->verticalScrollBar()->setValue(0);
        }
        m_deps.home->updatePrefilledInputText(std::nullopt);
    }
}

void AIInput::handleHomeCubitErrors(const HomeState& state) {
    if (!state.unifiedMessages.isEmpty()) {
        const UnifiedChatMessageModel& last = state.unifiedMessages.last();
        const bool failedSend =
            last.hasError && last.metadata &&
            last.metadata->value(QStringLiteral("operation")).toString() == u"send_message";
        // A failed message may stay the last one through many state signals; remembering its id
        // shows the warning once for each such message.
        if (failedSend && last.id != m_lastToastedErrorMessageId) {
            m_lastToastedErrorMessageId = last.id;
            CloudStorageErrorHandler::showWarning(
                this, last.errorMessage.value_or(QStringLiteral("Failed to send message")), 6s);
        }
    }
    // takeErrorTurn() is asked only in the error status, and its answer decides whether this bar
    // reports the error.
    if (state.status == ZunoStatus::error && m_deps.home->takeErrorTurn()) {
        detach(CloudStorageErrorHandler::handleError(
            this, std::make_exception_ptr(std::runtime_error(state.error.toStdString())),
            QStringLiteral("application operation")));
    }
}

// The pending attachments.

void AIInput::onAttachmentState() {
    const FileAttachmentState& state = m_deps.attachments->state();
    // Stands before the early return, because an error can arrive while the attachment list and
    // the picking flag stay the same.
    handleAttachmentErrors(state);
    const bool picking = state.isPickingFiles || state.isPickingImages;
    // The cubit also signals changes the bar does not draw; only a new list or a picker opening or
    // closing is worth a render.
    if (state.attachments == m_shownAttachments && picking == m_shownPicking) {
        return;
    }
    m_shownAttachments = state.attachments;
    m_shownPicking = picking;
    // The controls are rendered for the send button's busy state, the sections for the previews
    // and the bar's height.
    renderControls(m_deps.home->state());
    renderSections();
}

void AIInput::handleAttachmentErrors(const FileAttachmentState& state) {
    // An error type without a message is reported too, with the general text.
    if (state.errorMessage || state.errorType != FileAttachmentErrorType::none) {
        GlobalMessageService::show(MessageType::error,
                                   state.errorMessage.value_or(QStringLiteral("An error occurred")));
        if (state.isPermanentlyDenied) {
            GlobalMessageService::show(
                MessageType::info,
                QStringLiteral("Permission permanently denied. Please enable in settings."));
        }
    }
    if (state.errorMessage) {
        if (*state.errorMessage == u"No images selected") {
            GlobalMessageService::show(MessageType::info, *state.errorMessage);
        } else if (state.errorDetails && state.errorDetails->value(QStringLiteral("error")).toString() ==
                                             u"Storage permission denied") {
            GlobalMessageService::show(MessageType::error, QStringLiteral("Storage permission denied"));
        }
    }
    if (state.permissionStatus && state.permissionType) {
        if (*state.permissionStatus == PermissionStatus::permanentlyDenied || state.isPermanentlyDenied) {
            GlobalMessageService::show(
                MessageType::info, QStringLiteral("Storage permission required. Please enable in settings."));
        } else if (state.errorMessage) {
            GlobalMessageService::show(MessageType::info, *state.errorMessage);
        }
    }
}

// The model sheet and the tour.

QCoro::Task<> AIInput::openModelSheet() {
    QPointer self(this);
    // Held by the coroutine, so a chosen model still reaches the engine if the bar is gone when
    // the sheet closes. Closing it without a choice keeps the current model.
    const std::shared_ptr<HomeCubit> home = m_deps.home;
    const ListOfModelsPage::ListsOf lists = &ListOfModelsPage::chatLists;
    QCoro::Task<std::optional<OpenRouterModelModel>> picking =
        ListOfModelsPage::pick(this, home, lists, serviceLocator(), clock());
    const std::optional<OpenRouterModelModel> chosen = co_await std::move(picking);
    if (chosen) {
        home->selectModel(*chosen);
    }
}

void AIInput::scheduleTour() {
    // Without the service, or once the tour has been marked as completed, nothing is scheduled.
    if (!m_showcase || m_showcase->hasCompletedAIInputShowcase()) {
        return;
    }
    // A pending call, not a sleeping task: a bar that goes first takes its wake-up with it.
    m_tourCall = clock().schedule(std::chrono::milliseconds(kTourDelayMs), [this] { startTour(); });
}

void AIInput::startTour() {
    // A bar that is hidden when the delay ends shows no tour and marks nothing as completed, so a
    // bar built later can still show it.
    if (!isVisible()) {
        return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QList<QWidget*> anchors = tourAnchors();
    // Steps and anchors are matched by position, 0 to 6. A control added to or moved in
    // tourAnchors() needs the same change here.
    const QList<AIInputTour::Step> steps{
        {anchors[0], texts.showcaseModelSelector(), texts.showcaseModelSelectorDesc()},
        {anchors[1], texts.showcaseWebSearch(), texts.showcaseWebSearchDesc()},
        {anchors[2], texts.showcaseAttachment(), texts.showcaseAttachmentDesc()},
        {anchors[3], texts.showcaseParameters(), texts.showcaseParametersDesc()},
        {anchors[4], texts.showcaseAIActions(), texts.showcaseAIActionsDesc()},
        {anchors[5], texts.showcaseClearInput(), texts.showcaseClearInputDesc()},
        {anchors[6], texts.showcaseExpandInput(), texts.showcaseExpandInputDesc()},
    };
    AIInputTour::start(this, m_tourScope, steps, editor());
    // Marked when the tour starts, not when it ends, so a tour broken off halfway does not come
    // back with the next bar.
    detach(m_showcase->markAIInputShowcaseCompleted());
}

// Dropping files.

void AIInput::setDragging(bool dragging) {
    // Drag events reach the bar both directly and through the editor's filter, so the same value
    // may be set twice; only a real change touches the overlay.
    if (m_dragging == dragging) {
        return;
    }
    m_dragging = dragging;
    m_dropOverlay->setVisible(dragging);
    if (dragging) {
        placeOverlays();
        m_dropOverlay->raise();
    }
}

void AIInput::handleDrop(const QList<QUrl>& urls) {
    // A drop ends the drag without a leave event, so the overlay has to be hidden here.
    setDragging(false);
    QList<QFileInfo> files;
    for (const QUrl& url : urls) {
        // Only local files can be attached. A link dragged from a browser is passed over, and a
        // drop with nothing else does nothing more.
        if (url.isLocalFile()) {
            files.append(QFileInfo(url.toLocalFile()));
        }
    }
    if (!files.isEmpty()) {
        detach(m_deps.attachments->processSelectedFiles(files));
    }
}

void AIInput::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        // Without this acceptance Qt would send the bar neither the moves nor the drop that
        // follow.
        event->acceptProposedAction();
        setDragging(true);
    }
}

void AIInput::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void AIInput::dragLeaveEvent(QDragLeaveEvent*) {
    setDragging(false);
}

void AIInput::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls()) {
        setDragging(false);
        return;
    }
    event->acceptProposedAction();
    handleDrop(event->mimeData()->urls());
}

bool AIInput::eventFilter(QObject* watched, QEvent* event) {
    // The field also moves while the bar keeps its size, for instance when a section above it
    // appears, and the send button has to follow. The event itself goes on to the field.
    if (watched == m_field && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        placeOverlays();
    }
    QPlainTextEdit* edit = editor();
    if (edit && (watched == edit || watched == edit->viewport())) {
        switch (event->type()) {
            case QEvent::KeyPress:
                if (watched == edit && handleKeyEvent(*static_cast<QKeyEvent*>(event))) {
                    return true;
                }
                break;
            case QEvent::ContextMenu: {
                // The menu's paste takes the smart paste too.
                auto* menuEvent = static_cast<QContextMenuEvent*>(event);
                // createStandardContextMenu() makes a new menu that the caller owns. exec() blocks
                // until the menu closes, so the pointer deletes it only afterwards.
                std::unique_ptr<QMenu> menu(edit->createStandardContextMenu(menuEvent->pos()));
                menu->setObjectName(QStringLiteral("inputContextMenu"));
                for (QAction* action : menu->actions()) {
                    if (action->objectName() == u"edit-paste") {
                        // Cuts the action's link to the editor's own paste; with both connected,
                        // one click would paste the text twice.
                        action->disconnect();
                        connect(action, &QAction::triggered, this,
                                [this] { detach(handleClipboardPaste()); });
                    }
                }
                menu->exec(menuEvent->globalPos());
                return true;
            }
            // Files dragged over the field go to the bar; text drops stay the field's.
            case QEvent::DragEnter:
                if (static_cast<QDragEnterEvent*>(event)->mimeData()->hasUrls()) {
                    // Handled by the bar and kept from the editor, which would otherwise offer to
                    // insert the files' addresses as text.
                    dragEnterEvent(static_cast<QDragEnterEvent*>(event));
                    return true;
                }
                break;
            case QEvent::DragMove:
                if (static_cast<QDragMoveEvent*>(event)->mimeData()->hasUrls()) {
                    dragMoveEvent(static_cast<QDragMoveEvent*>(event));
                    return true;
                }
                break;
            case QEvent::DragLeave:
                // Only a file drag that the bar has taken sets m_dragging; the leave of a text
                // drag goes on to the editor.
                if (m_dragging) {
                    setDragging(false);
                    return true;
                }
                break;
            case QEvent::Drop:
                if (static_cast<QDropEvent*>(event)->mimeData()->hasUrls()) {
                    dropEvent(static_cast<QDropEvent*>(event));
                    return true;
                }
                break;
            default:
                break;
        }
    }
    return ZunoWidget::eventFilter(watched, event);
}

// Drawing.

void AIInput::placeOverlays() {
    const QRect area = m_field->geometry();
    // Leaves 8 pixels to the field's right and lower edges. QRect::right() is the last pixel
    // inside, hence the + 1: for a field from 0 with width 400 and a button of 30, 399 - 8 - 30 +
    // 1 = 362, and the button ends at 392.
    m_send->move(area.right() - 8 - SendButtonWidget::kSize + 1,
                 area.bottom() - 8 - SendButtonWidget::kSize + 1);
    m_send->raise();
    m_dropOverlay->setGeometry(rect());
    // Raised after the send button, so a visible overlay covers the button as well.
    m_dropOverlay->raise();
}

void AIInput::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    // A resize may also mean that the window has crossed the limit between mobile and desktop
    // size, which changes the width allowed for the model's name.
    fitModelButton();
    placeOverlays();
}

void AIInput::fitModelButton() {
    // The one place where a mobile-sized window differs: a narrower model button.
    const int widest = LayoutHelper::isDisplayMobile(this) ? kModelButtonMaxMobile : kModelButtonMaxDesktop;
    // The gateway names models "Provider: Model"; where the whole name has no room, the model's own
    // name is what tells them apart.
    QString caption = m_modelName;
    const qsizetype colon = m_modelName.indexOf(QStringLiteral(": "));
    // Shortens only when the whole name does not fit. "Provider: Model 2" has its colon at 8, so
    // the text from 10 on, "Model 2", remains. Only the first ": " counts, and a name that starts
    // with one is left whole.
    if (colon > 0 && m_modelButton->widthFor(caption) > widest) {
        caption = m_modelName.mid(colon + 2);
    }
    // Runs at each resize and each state signal, so the button gets a new text only when the
    // caption really differs.
    if (m_modelButton->options().text != caption) {
        m_modelButton->setText(caption);
    }
    // The tooltip holds the full name, but only while the button shows a shortened one.
    m_modelButton->setToolTip(caption == m_modelName ? QString() : plainToolTip(m_modelName));
    // The row's other controls give way first, so the name keeps the room it needs.
    m_modelButton->setMinimumWidth(std::min(widest, m_modelButton->sizeHint().width()));
    m_modelButton->setMaximumWidth(widest);
}

void AIInput::applyTheme() {
    renderControls(m_deps.home->state());
    // Only the expanded height depends on the window's height, so it alone is worked out again
    // here; the normal height follows from the cubits' state.
    if (m_expanded) {
        updateHeight();
    }
    placeOverlays();
    ZunoWidget::applyTheme();
}

void AIInput::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The colour is read at painting time, so a changed theme needs no stored copy brought up to
    // date.
    painter.fillRect(rect(), ZunoContextExtension::colorScheme(this).surface);
}
