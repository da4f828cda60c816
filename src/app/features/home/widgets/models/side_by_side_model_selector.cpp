/*
 * Lets the user fill two cards with different models and start a comparison of them. A tap on a
 * card runs selectModel, which waits for the picker sheet, stores the choice and calls render to
 * refresh both cards and the start button. startComparison hands the pair to the cubit and emits
 * started, which open has connected to finishing the dialog with the start answer. Only after that
 * answer does open go on to the voting explanation. Since the coroutines wait on user input, they
 * check that their widgets still exist when they resume.
 */
#include "features/home/widgets/models/side_by_side_model_selector.h"

#include "features/home/cubit/home_cubit.h"
#include "features/home/widgets/adaptive_dialog.h"
#include "features/home/widgets/models/list_of_models.h"
#include "features/home/widgets/models/model_list_formats.h"
#include "features/home/widgets/voting_tutorial_dialog.h"

#include "core/errors/detached_task.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/services/voting_tutorial_service.h"
#include "l10n/app_localizations.h"
#include "shared/services/dialogs.h"
#include "shared/services/overlay_host.h"
#include "shared/services/sheets.h"
#include "shared/utils/haptic_utils.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_glyph.h"
#include "start/theme/color_opacity.h"
#include "start/theme/theme_scope.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

// Shared by heightForWidth, wrapped and paintEvent; measuring and painting must use the same
// values or text gets cut off.
constexpr int kSlotCardPadding = 16;
constexpr int kSlotCardIconSize = 20;

// One model slot of the selector, painted: its label and mark, then the chosen model's name and context
// length, or the invitation to tap.
class ModelSlotCard : public QWidget {
public:
    ModelSlotCard(QString label, QString hint, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_label(std::move(label)), m_hint(std::move(hint)), m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        describe();
    }

    // A new model can change the number of text lines, so the layout is told to ask for the height
    // again, besides the repaint.
    void setModel(const std::optional<OpenRouterModelModel>& model) {
        m_model = model;
        describe();
        updateGeometry();
        update();
    }

    /// The name the card shows, empty while no model is chosen.
    QString shownName() const {
        if (!m_model) {
            return {};
        }
        // Falls back from name to id to a fixed text, as both fields are optional.
        return m_model->name ? *m_model->name : m_model->id ? *m_model->id : QStringLiteral("Unknown Model");
    }
    QString contextText() const {
        return m_model && m_model->contextLength
                   ? ModelListFormats::selectorContextLength(*m_model->contextLength)
                   : QString();
    }

    bool hasHeightForWidth() const override { return true; }
    // Adds up the same parts that paintEvent draws, so a gap changed here must change there too.
    // With a title 24 high, two name lines of 22 and a context line of 18, it is 16 + 24 + 24 + 44
    // + 16 + 18 + 16 = 158; smaller sums are raised to kCardMinHeight.
    int heightForWidth(int width) const override {
        int height = kSlotCardPadding + qMax(kSlotCardIconSize, QFontMetrics(labelFont()).height()) + 24;
        if (!m_model) {
            height += QFontMetrics(hintFont()).lineSpacing() * static_cast<int>(hintLines(width).size()) + 12;
        } else {
            height += QFontMetrics(nameFont()).lineSpacing() * static_cast<int>(nameLines(width).size());
            if (!contextText().isEmpty()) {
                height += 16 + QFontMetrics(contextFont()).height();
            }
        }
        return qMax(SideBySideModelSelector::kCardMinHeight, height + kSlotCardPadding);
    }
    // Measures at no less than 180 px, so a card not yet laid out does not report the tall height
    // of a very narrow one.
    QSize sizeHint() const override { return {180, heightForWidth(qMax(180, width()))}; }

protected:
    void paintEvent(QPaintEvent*) override {
        const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
        const ColorsExtension* extra = ZunoContextExtension::colorExtension(this);
        const QColor muted = extra != nullptr ? extra->grey : scheme.onSurfaceVariant;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double border = m_model ? 2 : 1;
        painter.setPen(QPen(m_model ? scheme.primary : withOpacity(scheme.outline, 0.3), border));
        painter.setBrush(withOpacity(scheme.surfaceVariant, 0.5));
        // A pen is centred on its path, so the outline is inset by half its width: 1 px for a
        // chosen model's border of 2, 0.5 px for the empty card's border of 1.
        painter.drawRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), 12,
                                12);

        const int inner = width() - 2 * kSlotCardPadding;
        const int titleHeight = qMax(kSlotCardIconSize, QFontMetrics(labelFont()).height());
        painter.setFont(labelFont());
        painter.setPen(scheme.onSurface);
        // Leaves the icon's width and a 6 px gap free at the right, so the label stays clear of
        // the mark.
        painter.drawText(
            QRect(kSlotCardPadding, kSlotCardPadding, inner - kSlotCardIconSize - 6, titleHeight),
            Qt::AlignLeft | Qt::AlignVCenter, m_label);
        const QRectF mark(width() - kSlotCardPadding - kSlotCardIconSize,
                          kSlotCardPadding + (titleHeight - kSlotCardIconSize) / 2.0, kSlotCardIconSize,
                          kSlotCardIconSize);
        if (m_model) {
            ZunoGlyphs::paint(painter, ZunoGlyph::success, mark, scheme.primary);
        } else {
            painter.setPen(QPen(muted, 1.6));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(mark.adjusted(1.5, 1.5, -1.5, -1.5));
        }

        int y = kSlotCardPadding + titleHeight + 24;
        // Advances the captured `y` by one line spacing per line, so a following call continues
        // below the previous text.
        const auto drawLines = [&](const QStringList& lines, const QFont& font, const QColor& color) {
            painter.setFont(font);
            painter.setPen(color);
            const int spacing = QFontMetrics(font).lineSpacing();
            for (const QString& line : lines) {
                painter.drawText(QRect(kSlotCardPadding, y, inner, spacing), Qt::AlignLeft | Qt::AlignVCenter,
                                 line);
                y += spacing;
            }
        };
        if (!m_model) {
            drawLines(hintLines(width()), hintFont(), muted);
            return;
        }
        drawLines(nameLines(width()), nameFont(), scheme.onSurface);
        if (!contextText().isEmpty()) {
            y += 16;
            drawLines({contextText()}, contextFont(), muted);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release must land inside the card, so dragging off it before letting go cancels the
        // tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
            m_onTap();
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Gives keyboard users the same action as a tap; a handled key returns early and is not
        // passed to the base class.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
             event->key() == Qt::Key_Space) &&
            m_onTap) {
            m_onTap();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    // The card paints its own text, which assistive tools cannot read, so the same content is set
    // as accessible name and description. It has to run whenever the model changes.
    void describe() {
        setAccessibleName(m_label + QStringLiteral(": ") + (m_model ? shownName() : m_hint));
        setAccessibleDescription(contextText());
    }
    QFont labelFont() const {
        return ZunoContextExtension::font(this,
                                          ZunoContextExtension::textTheme(this).bodyLarge.withWeight(600));
    }
    QFont hintFont() const {
        QFont font = ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).bodyMedium);
        font.setItalic(true);
        return font;
    }
    QFont nameFont() const {
        return ZunoContextExtension::font(this,
                                          ZunoContextExtension::textTheme(this).bodyMedium.withWeight(500));
    }
    QFont contextFont() const {
        return ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).bodySmall);
    }
    // `text` wrapped to the card's inner width, at most `most` lines, the last cut with an ellipsis.
    QStringList wrapped(const QString& text, const QFont& font, int width, int most) const {
        // The floor of 40 keeps the wrapping width positive for very narrow cards; at a width of
        // 180 the inner width is 148.
        const int inner = qMax(40, width - 2 * kSlotCardPadding);
        QTextLayout layout(text, font);
        QStringList lines;
        layout.beginLayout();
        while (lines.size() < most) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            // The line gets its text range only once its width is set, so this must come before
            // textStart() and textLength() are used.
            line.setLineWidth(inner);
            const bool more = line.textStart() + line.textLength() < text.size();
            // On the last permitted line with text left over, everything from that line's start is
            // elided, not just the line's own words, so the ellipsis shows that more follows. A
            // name needing three lines thus shows its first line whole and its second cut.
            lines.append(lines.size() == most - 1 && more
                             ? QFontMetrics(font).elidedText(text.mid(line.textStart()).simplified(),
                                                             Qt::ElideRight, inner)
                             : text.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return lines;
    }
    QStringList hintLines(int width) const { return wrapped(m_hint, hintFont(), width, 3); }
    QStringList nameLines(int width) const { return wrapped(shownName(), nameFont(), width, 2); }

    QString m_label;
    QString m_hint;
    std::function<void()> m_onTap;
    std::optional<OpenRouterModelModel> m_model;
};

// The dialog's title, in the theme of wherever it is shown.
class SideBySideTitle : public QLabel {
public:
    using QLabel::QLabel;

protected:
    bool event(QEvent* event) override {
        // The title is created without a parent, so font and colour are looked up again once it is
        // given one, as well as on polish and theme changes. setFont and setPalette send events of
        // other types, so this does not trigger itself.
        if (event->type() == QEvent::Polish || event->type() == ZunoThemeChangeEvent::type() ||
            event->type() == QEvent::ParentChange) {
            setFont(ZunoContextExtension::font(
                this, ZunoContextExtension::textTheme(this).bodyLarge.withSize(20).withWeight(600)));
            QPalette shown = palette();
            shown.setColor(QPalette::WindowText, ZunoContextExtension::colorScheme(this).onSurface);
            setPalette(shown);
        }
        return QLabel::event(event);
    }
};

}  // namespace

SideBySideModelSelector::SideBySideModelSelector(std::shared_ptr<HomeCubit> cubit, Clock& clock,
                                                 QWidget* parent, ServiceLocator& locator)
    : ZunoWidget(parent), m_cubit(std::move(cubit)), m_clock(clock), m_locator(locator) {
    setObjectName(QStringLiteral("sideBySideModelSelector"));
    setMinimumHeight(kMinHeight);
    // Read through `parent`, the widget that must already lie in the localization scope.
    const AppLocalizations& texts = AppLocalizations::of(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(0);
    m_instructions = new QLabel(texts.sideBySideInstructions(), this);
    m_instructions->setTextFormat(Qt::PlainText);
    m_instructions->setObjectName(QStringLiteral("sideBySideInstructions"));
    m_instructions->setWordWrap(true);
    column->addWidget(m_instructions);
    column->addSpacing(24);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    const auto makeCard = [&](const QString& name, const QString& label, Slot slot) {
        // The tap starts a coroutine that nobody awaits, hence detach. The slot is captured by
        // value because the handler runs long after this constructor.
        auto* card = new ModelSlotCard(
            label, texts.tapToSelectModel(), [this, slot] { detach(selectModel(slot)); }, this);
        card->setObjectName(name);
        // Equal stretch gives both cards the same width; top alignment lets each keep its own
        // height.
        cards->addWidget(card, 1, Qt::AlignTop);
        return card;
    };
    m_cardA = makeCard(QStringLiteral("modelACard"), texts.modelA(), Slot::a);
    m_cardB = makeCard(QStringLiteral("modelBCard"), texts.modelB(), Slot::b);
    column->addLayout(cards);
    column->addSpacing(24);

    ZunoButton::Options start;
    start.text = texts.startSideBySideComparison();
    start.height = 52;
    start.onPressed = [this] { startComparison(); };
    m_start = new ZunoButton(std::move(start), this);
    m_start->setObjectName(QStringLiteral("startSideBySideButton"));
    column->addWidget(m_start);
    column->addStretch();
    // Both calls use the child widgets, so they come after all of them have been created.
    render();
    applyTheme();
}

const std::optional<OpenRouterModelModel>& SideBySideModelSelector::chosen(Slot slot) const {
    return slot == Slot::a ? m_modelA : m_modelB;
}

bool SideBySideModelSelector::canStartComparison() const {
    // The ids are optionals, and two empty ones compare equal, so two models without an id do not
    // count as different.
    return m_modelA && m_modelB && m_modelA->id != m_modelB->id;
}

QCoro::Task<> SideBySideModelSelector::selectModel(Slot slot) {
    HapticUtils::lightFeedback();
    // The selector can be destroyed while the sheet is open; `self` tells whether its members may
    // be used afterwards.
    QPointer<SideBySideModelSelector> self(this);
    QWidget* host = overlayHost(this);
    auto* picker = new ListOfModels(m_cubit, m_clock, host, m_locator);
    // The chosen model becomes the sheet's result, which resumes the co_await below. With the
    // picker as context object, the connection ends when the picker does.
    connect(picker, &ListOfModels::modelChosen, picker, [picker](const OpenRouterModelModel& model) {
        Sheets::finish(picker, QVariant::fromValue(model));
    });
    ZunoBottomSheet::Options options;
    options.objectName = QStringLiteral("sideBySidePickerSheet");
    options.transparent = true;
    const QVariant result = co_await Sheets::show(host, picker, options);
    // A sheet dismissed without a choice yields no model, and both cards then keep what they hold.
    if (!self || !result.canConvert<OpenRouterModelModel>()) {
        co_return;
    }
    const OpenRouterModelModel model = result.value<OpenRouterModelModel>();
    // References to the members themselves, so the code below serves either slot. With A and B
    // holding x and y, picking y for A leaves A with y and B empty.
    std::optional<OpenRouterModelModel>& picked = slot == Slot::a ? m_modelA : m_modelB;
    std::optional<OpenRouterModelModel>& other = slot == Slot::a ? m_modelB : m_modelA;
    picked = model;
    // One model cannot fill both cards.
    if (other && other->id == model.id) {
        other.reset();
    }
    render();
}

void SideBySideModelSelector::startComparison() {
    // Also guards the dereferences below, which need both optionals to be filled.
    if (!canStartComparison()) {
        return;
    }
    HapticUtils::lightFeedback();
    // The cubit gets the models before started is emitted, because that signal finishes the
    // dialog.
    m_cubit->enableSideBySideMode(*m_modelA, *m_modelB);
    Q_EMIT started();
}

void SideBySideModelSelector::render() {
    // The members are plain QWidget pointers because ModelSlotCard is local to this source file;
    // the casts hold since makeCard creates both.
    static_cast<ModelSlotCard*>(m_cardA)->setModel(m_modelA);
    static_cast<ModelSlotCard*>(m_cardB)->setModel(m_modelB);
    m_start->setButtonEnabled(canStartComparison());
}

void SideBySideModelSelector::applyTheme() {
    // The label is null until the constructor creates it, and a call before then has nothing to
    // style.
    if (m_instructions == nullptr) {
        return;
    }
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    m_instructions->setFont(
        ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).bodyMedium));
    // Starts from the label's current palette, so only the text colour changes.
    QPalette palette = m_instructions->palette();
    palette.setColor(QPalette::WindowText, scheme.onSurfaceVariant);
    m_instructions->setPalette(palette);
    update();
}

QCoro::Task<> SideBySideModelSelector::open(QWidget* context, std::shared_ptr<HomeCubit> cubit, Clock& clock,
                                            ServiceLocator& locator) {
    // The app's root, whose texts and theme the selector and the explanation after it read.
    QPointer<QWidget> host = overlayHost(context);
    auto* selector = new SideBySideModelSelector(std::move(cubit), clock, host, locator);
    const int screenHeight = host->height();
    // Caps the selector at 85 % of the host's height but never under its minimum: a host of 800
    // allows 680, while one of 300 would give 255 and gets 260.
    selector->setMaximumHeight(qMax(kMinHeight, static_cast<int>(screenHeight * kMaxHeightFraction)));
    auto* title = new SideBySideTitle(QStringLiteral("Side By Side"));
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("sideBySideTitle"));
    auto* dialog = new AdaptiveDialog(selector, title, QStringLiteral("Side By Side"));
    dialog->setObjectName(QStringLiteral("sideBySideDialog"));
    connect(selector, &SideBySideModelSelector::started, dialog,
            [dialog] { dialog->finish(QString::fromLatin1(kStartAnswer)); });

    const QString answer = co_await Dialogs::show(context, dialog);
    // Any other way of closing the dialog gives a different answer and ends here, without the
    // explanation.
    if (answer != QLatin1String(kStartAnswer) || !host) {
        co_return;
    }
    try {
        const std::shared_ptr<VotingTutorialService> tutorial = locator.get<VotingTutorialService>();
        const bool seen = co_await tutorial->hasSeenSideBySideTutorial();
        // Tested again because the host may have gone while the stored flag was being read.
        if (seen || !host) {
            co_return;
        }
        co_await VotingTutorialDialog::open(host);
        // Reached only when the explanation has ended without an exception; otherwise it is not
        // marked as completed.
        co_await tutorial->completeSideBySideTutorial();
    } catch (...) {
        // The comparison has already started at this point, so a failure of the explanation is
        // logged and goes no further.
        logError(QStringLiteral("The side-by-side explanation failed: ") +
                 exceptionText(std::current_exception()));
    }
}
