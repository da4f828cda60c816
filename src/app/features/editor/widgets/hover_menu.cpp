/*
 * Shows a link's address in a small card under the link and takes it away once the pointer has
 * left both. Entering the target builds a fresh card; leaving the target or the card schedules a
 * delayed check that hides it only if the pointer is over neither. The card's own enter and leave
 * events arrive through an event filter, which is how the pointer can move from link to card
 * without losing it.
 */
#include "features/editor/widgets/hover_menu.h"

#include "features/editor/widgets/editor_card.h"

#include "shared/widgets/label_text_color.h"
#include "start/theme/zuno_context_extension.h"
#include "start/theme/zuno_text_theme.h"

#include "platform/time/clock.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The card: radius 8, a shadow of elevation 4, the address inside a margin of 8.
class HoverCard : public QWidget {
public:
    HoverCard(const QString& text, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("linkHoverMenu"));
        setCursor(Qt::IBeamCursor);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(8, 8, 8, 8);
        auto* label = new QLabel(text, this);
        // Keeps an address with markup characters literal, where QLabel's default would guess at
        // rich text.
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(QStringLiteral("linkHoverText"));
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(this);
        label->setFont(ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).bodySmall));
        setLabelTextColor(label, colors.onSurface);
        column->addWidget(label);
        setMaximumWidth(HoverMenu::kMaxWidth);
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(8);
        shadow->setOffset(0, 2);
        shadow->setColor(QColor(0, 0, 0, 90));
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent*) override { paintEditorCard(this); }
};

}  // namespace

HoverMenu::HoverMenu(QWidget* overlay, QRect target, QString text, Clock& clock, QObject* parent)
    : QObject(parent), m_overlay(overlay), m_target(target), m_text(std::move(text)), m_clock(clock) {}

HoverMenu::~HoverMenu() {
    hide();
}

// Hiding first keeps to one card at a time and rebuilds it from the current target, so a rectangle
// given to setTarget shows from the next entry.
void HoverMenu::targetEntered() {
    m_overTarget = true;
    m_pendingClose.reset();
    hide();
    show();
}

void HoverMenu::targetLeft() {
    m_overTarget = false;
    scheduleClose();
}

void HoverMenu::scheduleClose() {
    m_pendingClose = m_clock.schedule(kCloseDelay, [this] {
        m_pendingClose.reset();
        if (m_mayClose && !m_overTarget) {
            hide();
        }
    });
}

void HoverMenu::show() {
    if (!m_overlay) {
        return;
    }
    auto* card = new HoverCard(m_text, m_overlay);
    card->adjustSize();
    // QRect::bottom() is the last row inside the rectangle: a top of 20 and a height of 16 give
    // 35, so the card starts at 36.
    card->move(m_target.left(), m_target.bottom() + 1);
    card->installEventFilter(this);
    card->show();
    card->raise();
    m_menu = card;
    m_mayClose = true;
}

void HoverMenu::hide() {
    if (m_menu) {
        // The overlay is the card's parent and may have deleted it already; the QPointer is null
        // then and clears itself after this delete.
        delete m_menu.data();
    }
    m_mayClose = true;
}

bool HoverMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_menu.data()) {
        if (event->type() == QEvent::Enter) {
            m_mayClose = false;
            m_pendingClose.reset();
        } else if (event->type() == QEvent::Leave) {
            m_mayClose = true;
            scheduleClose();
        }
    }
    return QObject::eventFilter(watched, event);
}
