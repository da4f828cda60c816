/*
 * Shows the personas as a sideways-scrolling row of chips, with the context bar and a line naming
 * the selected persona below. Mouse input on a chip becomes either a tap, which selects the
 * persona through the cubit, or an edit request, which opens the edit dialog. The selection isn't
 * changed on the chip directly: the cubit's new state comes back to render, which replaces the
 * chips and carries each one's former look over so that the change can animate.
 */
#include "features/home/widgets/persona/persona_header.h"

#include "features/home/cubit/context_cubit.h"
#include "features/home/cubit/persona_cubit.h"
#include "features/home/widgets/persona/add_persona_dialog.h"
#include "features/home/widgets/persona/context_bar.h"
#include "features/home/widgets/persona/edit_persona_dialog.h"
#include "features/home/widgets/persona/persona_add_button.h"

#include "core/errors/detached_task.h"
#include "shared/utils/plain_tool_tip.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/sideways_scroll_area.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace {

// Mixes each channel, alpha included, in a straight line: t of 0 gives `from`, 1 gives `to`. Going
// from alpha 1 to 0.15, a t of 0.5 gives 0.575.
QColor blendPersonaColors(const QColor& from, const QColor& to, double t) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

}  // namespace

PersonaPressTarget::PersonaPressTarget(PersonaModel persona, QWidget* parent)
    : ZunoWidget(parent), m_persona(std::move(persona)) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(plainToolTip(m_persona.name));
    setAccessibleName(m_persona.name);
    m_longPress = new QTimer(this);
    // Fires at most once per press, while the button is still down; the flag it sets keeps the
    // release that follows from also counting as a tap.
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(kLongPressMs);
    connect(m_longPress, &QTimer::timeout, this, [this] {
        m_longPressed = true;
        Q_EMIT editRequested();
    });
}

// Clears what the last press left behind. Only the left button starts the timer, so holding the
// right button never becomes a long press.
void PersonaPressTarget::mousePressEvent(QMouseEvent* event) {
    m_longPressed = false;
    if (event->button() == Qt::LeftButton) {
        m_longPress->start();
    }
    event->accept();
}

void PersonaPressTarget::mouseReleaseEvent(QMouseEvent* event) {
    // Has to be read before the timer is stopped, since stopping makes it inactive. A left release
    // counts as a tap only while the timer still runs, that is, before kLongPressMs has passed.
    const bool wasHeld = m_longPressed || !m_longPress->isActive();
    m_longPress->stop();
    // Dragging off the widget before letting go calls off both the tap and the right-button edit
    // request.
    if (!rect().contains(event->position().toPoint())) {
        return;
    }
    if (event->button() == Qt::RightButton) {
        Q_EMIT editRequested();
    } else if (event->button() == Qt::LeftButton && !wasHeld) {
        Q_EMIT tapped();
    }
}

// m_selection starts at the end value that matches `selected`, so a new chip shows its state at
// once; only a later setSelected animates.
PersonaChip::PersonaChip(PersonaModel persona, bool selected, QWidget* parent)
    : PersonaPressTarget(std::move(persona), parent), m_selected(selected), m_selection(selected ? 1 : 0) {
    setObjectName(QStringLiteral("personaChip"));
    setFixedHeight(kHeight);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    ZunoSVGIcon::Options iconOptions;
    iconOptions.size = 16;
    m_icon = new ZunoSVGIcon(iconOptions, this);
    // The icon and the name pass mouse events on to the chip, which tells taps from long presses.
    // The settings icon isn't set so, because it handles its own tap.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_icon);
    m_name = new QLabel(this->persona().name, this);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setObjectName(QStringLiteral("personaChipName"));
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_name);
    ZunoSVGIcon::Options settingsOptions;
    settingsOptions.size = 14;
    settingsOptions.glyph = ZunoGlyph::settings;
    settingsOptions.cursor = Qt::PointingHandCursor;
    settingsOptions.onTap = [this] { Q_EMIT editRequested(); };
    m_settings = new ZunoSVGIcon(settingsOptions, this);
    m_settings->setObjectName(QStringLiteral("personaSettingsIcon"));
    m_settings->setToolTip(QStringLiteral("Edit persona"));
    row->addWidget(m_settings);

    m_selectionAnimation = new QVariantAnimation(this);
    m_selectionAnimation->setDuration(kSelectionMs);
    // Each animation step stores the progress and repaints; paintEvent derives the fill, the
    // border colour and the border width from it.
    connect(m_selectionAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_selection = value.toDouble();
        update();
    });
    applySelectionLook();
}

void PersonaChip::setSelected(bool selected) {
    if (selected == m_selected) {
        return;
    }
    m_selected = selected;
    m_selectionAnimation->stop();
    // Starts from the progress reached so far, so a reversal midway doesn't jump: deselected at
    // 0.4, the chip fades from 0.4 to 0.
    m_selectionAnimation->setStartValue(m_selection);
    m_selectionAnimation->setEndValue(selected ? 1.0 : 0.0);
    m_selectionAnimation->start();
    applySelectionLook();
}

// The glyph, the settings icon and the text style switch at once; only the fill and the border
// follow the animation.
void PersonaChip::applySelectionLook() {
    m_icon->setGlyph(m_selected ? ZunoGlyph::edit : ZunoGlyph::person);
    m_settings->setVisible(m_selected);
    applyTheme();
}

void PersonaChip::applyTheme() {
    if (m_name == nullptr) {
        return;
    }
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    QFont font = ZunoContextExtension::font(this, theme.textTheme.bodyMedium);
    font.setBold(m_selected);
    m_name->setFont(font);
    setLabelTextColor(m_name, m_selected ? theme.colorScheme.primary : theme.colorScheme.onSurface);
    m_icon->setColor(m_selected ? theme.colorScheme.primary : theme.colorScheme.onSurfaceVariant);
    m_settings->setColor(theme.colorScheme.primary);
    update();
}

void PersonaChip::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    QColor selectedFill = theme.colorScheme.primary;
    // The selected fill is the primary colour at 15 percent opacity, so what lies behind the chip
    // shows through it.
    selectedFill.setAlphaF(0.15f);
    const QColor fill = blendPersonaColors(theme.cardColor, selectedFill, m_selection);
    const QColor border =
        blendPersonaColors(theme.colorScheme.outlineVariant, theme.colorScheme.primary, m_selection);
    // Grows from 1 when unselected to 1.5 when selected, and is 1.25 halfway.
    const double borderWidth = 1 + 0.5 * m_selection;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, borderWidth));
    painter.setBrush(fill);
    // A pen is centred on the outline it draws, so moving the rectangle in by half the width keeps
    // the whole stroke inside the widget, 0.75 for a width of 1.5.
    const double inset = borderWidth / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kRadius, kRadius);
}

PersonaHeader::PersonaHeader(std::shared_ptr<PersonaCubit> personas, std::shared_ptr<ContextCubit> contexts,
                             QWidget* parent)
    : ZunoWidget(parent), m_personas(std::move(personas)), m_contexts(std::move(contexts)) {
    setObjectName(QStringLiteral("personaHeader"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);

    m_scroll = new SidewaysScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("personaChipScroll"));
    m_scroll->setFixedHeight(PersonaChip::kHeight);
    auto* rowContent = new QWidget;
    rowContent->setAutoFillBackground(false);
    m_row = new QHBoxLayout(rowContent);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(6);

    m_addChip = new PersonaAddButton(
        16, QMargins(12, 0, 14, 0), [this] { detach(AddPersonaDialog::open(this, m_personas)); }, rowContent);
    m_addChip->setObjectName(QStringLiteral("addPersonaChip"));
    m_addChip->setFixedHeight(PersonaChip::kHeight);
    m_addChip->setToolTip(QStringLiteral("Create a persona"));
    m_addChip->setAccessibleName(QStringLiteral("Add"));
    // The chip's outline is painted here, in the row's theme.
    m_addChip->installEventFilter(this);
    m_row->addWidget(m_addChip);

    m_divider = new QWidget(rowContent);
    m_divider->setObjectName(QStringLiteral("personaRowDivider"));
    m_divider->setFixedSize(1, 30);
    m_divider->setAutoFillBackground(true);
    m_row->addWidget(m_divider);
    // Keeps the row packed to the left; render inserts the chips ahead of this stretch.
    m_row->addStretch();
    m_scroll->setWidget(rowContent);
    rowContent->setAutoFillBackground(false);
    column->addWidget(m_scroll);

    column->addSpacing(18);
    m_contextBar = new ContextBar(m_contexts, m_personas, this);
    column->addWidget(m_contextBar);
    column->addSpacing(12);
    m_speakingAs = new QLabel(this);
    m_speakingAs->setTextFormat(Qt::PlainText);
    m_speakingAs->setObjectName(QStringLiteral("speakingAsLabel"));
    // The label's width hint is ignored, so a long persona name can't force the header wider.
    m_speakingAs->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(m_speakingAs);

    CubitBase* holder = m_personas.get();
    connect(holder, &CubitBase::stateChanged, this, [this] { render(m_personas->state()); });
    render(m_personas->state());
    // render sets no fonts or colours on the header's own parts, so they are themed here once all
    // of them exist.
    applyTheme();
}

// Replaces every chip on each state change, then updates the divider and the "Speaking as" line.
// Chips stand in the order of the state's persona list.
void PersonaHeader::render(const PersonaState& state) {
    const std::optional<QString> selectedId =
        state.selectedPersona ? std::optional<QString>(state.selectedPersona->id) : std::nullopt;
    // A chip's own tap may be what changed the state, so old chips go once its press is handled.
    for (PersonaChip* chip : std::as_const(m_chips)) {
        // Deletion waits for the event loop, so the old chip leaves the layout and is hidden now,
        // or it would still take up room beside its replacement.
        m_row->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    // The old chips can still be read here, as their deferred deletion doesn't run before this
    // method returns.
    QList<PersonaChip*> previous = std::exchange(m_chips, {});
    QWidget* rowContent = m_scroll->widget();
    // The add button is at index 0 and the divider at 1, so the chips start at 2 and the third
    // lands at 4. Counting from the divider holds even while it is hidden.
    const int firstChipIndex = m_row->indexOf(m_divider) + 1;
    for (const PersonaModel& persona : state.personas) {
        const bool selected = selectedId == persona.id;
        // A chip that was there keeps its look and animates from it to the new one.
        const auto wasThere = std::find_if(previous.begin(), previous.end(), [&persona](PersonaChip* chip) {
            return chip->persona().id == persona.id;
        });
        // Built with the former selection and then given the new one. A persona that had no chip
        // before starts unselected, so if it is the selected one it animates in.
        auto* chip =
            new PersonaChip(persona, wasThere != previous.end() && (*wasThere)->isSelected(), rowContent);
        chip->setSelected(selected);
        // Both handlers keep their own copy of the persona, because the state that `persona`
        // refers to may be replaced before the chip is tapped.
        connect(chip, &PersonaChip::tapped, this, [this, persona] { m_personas->selectPersona(persona); });
        connect(chip, &PersonaChip::editRequested, this, [this, persona] { openEditDialog(persona); });
        m_row->insertWidget(firstChipIndex + int(m_chips.size()), chip);
        m_chips.append(chip);
    }
    m_divider->setVisible(!state.personas.isEmpty());
    m_speakingAs->setVisible(state.selectedPersona.has_value());
    if (state.selectedPersona) {
        m_speakingAs->setText(QStringLiteral("Speaking as: ") + state.selectedPersona->name);
    }
}

// The persona passed on gives the dialog its id and opening name; the dialog reads the contexts
// from the cubit itself.
void PersonaHeader::openEditDialog(const PersonaModel& persona) {
    detach(EditPersonaDialog::open(this, persona, m_personas, m_contexts));
}

// Paints the add button's background and outline in place of its own paint event. Its glyph and
// label are child widgets with paint events of their own, so they still appear on top.
bool PersonaHeader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_addChip && event->type() == QEvent::Paint) {
        const ZunoThemeData& theme = ZunoContextExtension::theme(this);
        QPainter painter(m_addChip);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(theme.colorScheme.outlineVariant, 1));
        painter.setBrush(theme.cardColor);
        // Half of the 1 wide pen, so the outline isn't cut off at the widget's edge.
        painter.drawRoundedRect(QRectF(m_addChip->rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                                PersonaChip::kRadius, PersonaChip::kRadius);
        return true;
    }
    return ZunoWidget::eventFilter(watched, event);
}

void PersonaHeader::applyTheme() {
    // The label is the last of the parts styled here to be created, so a call during construction
    // returns before touching one that is still null.
    if (m_speakingAs == nullptr) {
        return;
    }
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    m_addChip->label()->setFont(ZunoContextExtension::font(this, theme.textTheme.bodyMedium));
    setLabelTextColor(m_addChip->label(), theme.colorScheme.onSurface);
    m_addChip->glyph()->setColor(theme.colorScheme.primary);
    QPalette dividerPalette = m_divider->palette();
    dividerPalette.setColor(QPalette::Window, theme.colorScheme.outlineVariant);
    m_divider->setPalette(dividerPalette);
    QFont speaking = ZunoContextExtension::font(this, theme.textTheme.bodySmall);
    speaking.setItalic(true);
    m_speakingAs->setFont(speaking);
    setLabelTextColor(m_speakingAs, theme.colorScheme.primary);
    // The add button's fill and outline take their colours from the theme only while painting, so
    // a theme change needs this repaint to show.
    m_addChip->update();
}
