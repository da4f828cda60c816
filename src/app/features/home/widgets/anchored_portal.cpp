#include "features/home/widgets/anchored_portal.h"

#include "features/home/widgets/scale_fade_effect.h"
#include "features/home/widgets/transition_controller.h"
#include "shared/services/overlay_host.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/focus_return.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QChildEvent>
#include <QEasingCurve>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>

namespace {

struct PortalShadow {
    double opacity;
    double offsetY;
    double blur;
};

// Two soft layers under the card: a close one and a wide faint one.
constexpr PortalShadow kPortalShadows[] = {{0.10, 8, 20}, {0.05, 16, 40}};
constexpr int kPortalShadowSteps = 10;

double portalScaleAt(double progress) {
    static const QEasingCurve easeOutBack(QEasingCurve::OutBack);
    return AnchoredPortal::kStartScale +
           (1.0 - AnchoredPortal::kStartScale) * easeOutBack.valueForProgress(progress);
}

double portalOpacityAt(double progress) {
    static const QEasingCurve easeOut(QEasingCurve::OutQuad);
    return easeOut.valueForProgress(progress);
}

// The name a screen reader reads for `anchor`, the control a card opens from, or else for the first
// control inside it (the button a portal's anchor wraps).
QString openerName(QWidget* anchor) {
    QList<QWidget*> candidates{anchor};
    candidates += anchor->findChildren<QWidget*>();
    for (QWidget* candidate : candidates) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(candidate);
        if (read != nullptr && !read->text(QAccessible::Name).trimmed().isEmpty()) {
            return read->text(QAccessible::Name);
        }
    }
    return {};
}

}  // namespace

/// The transparent layer over the app's root: it takes every press outside the card and paints the
/// card's shadow, scaled and faded with the card.
class AnchoredPortal::Layer : public QWidget {
public:
    Layer(AnchoredPortal* portal, QWidget* window) : QWidget(window), m_portal(portal) {
        setObjectName(QStringLiteral("anchoredPortalLayer"));
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(window->rect());
    }

protected:
    bool event(QEvent* event) override {
        // The card asks for another size when its content changes.
        if (event->type() == QEvent::LayoutRequest) {
            m_portal->place();
        }
        return QWidget::event(event);
    }

    bool focusNextPrevChild(bool next) override { return focusNextPrevWithin(this, next); }

    void keyPressEvent(QKeyEvent* event) override {
        // The card is a menu: Down and Up walk its controls, as Tab and Shift+Tab do.
        if (event->modifiers() == Qt::NoModifier &&
            (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up)) {
            focusNextPrevWithin(this, event->key() == Qt::Key_Down);
            return;
        }
        QWidget::keyPressEvent(event);
    }

    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        // Presses the card leaves unhandled travel up to here; they are no press outside.
        if (m_portal->m_card && m_portal->m_card->geometry().contains(event->position().toPoint())) {
            return;
        }
        if (m_portal->m_options.onDismiss) {
            m_portal->m_options.onDismiss();
        }
    }

    void paintEvent(QPaintEvent*) override {
        QWidget* card = m_portal->m_card;
        if (!card || !card->isVisible() || !m_portal->m_effect) {
            return;
        }
        const ScaleFadeEffect& effect = *m_portal->m_effect;
        const QRectF box = card->geometry();
        const QPointF pivot(box.center().x(),
                            m_portal->m_shownPlacement == Placement::above ? box.bottom() : box.top());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setOpacity(effect.opacity());
        painter.translate(pivot);
        painter.scale(effect.scale(), effect.scale());
        painter.translate(-pivot);
        const QColor shadow = ZunoContextExtension::colorScheme(this).shadow;
        const double radius = m_portal->m_options.cardRadius;
        for (const PortalShadow& layer : kPortalShadows) {
            // A blur drawn as rings that grow and fade out towards its edge.
            for (int step = kPortalShadowSteps; step >= 1; --step) {
                const double spread = layer.blur * step / kPortalShadowSteps / 2;
                const double alpha = layer.opacity / kPortalShadowSteps * 1.6;
                painter.setBrush(withOpacity(shadow, alpha));
                painter.drawRoundedRect(
                    box.translated(0, layer.offsetY).adjusted(-spread, -spread, spread, spread),
                    radius + spread, radius + spread);
            }
        }
    }

private:
    AnchoredPortal* m_portal;
};

AnchoredPortal::AnchoredPortal(QWidget* anchor, Options options, bool initiallyVisible, Clock& clock)
    : QObject(anchor),
      m_anchor(anchor),
      m_options(std::move(options)),
      m_clock(clock),
      m_flag(initiallyVisible),
      m_shownPlacement(m_options.placement),
      m_transition(std::make_unique<TransitionController>(clock, kDuration,
                                                          [this](double value) { applyProgress(value); })) {}

AnchoredPortal::~AnchoredPortal() {
    m_transition->stop();
    watchAnchorChain(false);
    delete m_layer.data();
}

void AnchoredPortal::paintCard(QWidget* card, double radius) {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(card);
    QPainter painter(card);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(colors.outline, 0.6), 1));
    painter.setBrush(colors.surface);
    painter.drawRoundedRect(QRectF(card->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void AnchoredPortal::setVisibleFlag(bool visible) {
    if (visible == m_flag) {
        return;
    }
    m_flag = visible;
    if (visible) {
        // Deferred so a flag that arrives while the window is being rebuilt finds the anchor laid out.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_flag) {
                    return;
                }
                showLayer();
                m_transition->forward();
            },
            Qt::QueuedConnection);
    } else if (m_layer) {
        m_transition->reverse([this] { hideLayer(); });
    }
}

QWidget* AnchoredPortal::layer() const {
    return m_layer.data();
}

double AnchoredPortal::progress() const {
    return m_transition->value();
}

double AnchoredPortal::cardScale() const {
    return portalScaleAt(progress());
}

double AnchoredPortal::cardOpacity() const {
    return portalOpacityAt(progress());
}

void AnchoredPortal::showLayer() {
    if (m_layer || !m_anchor) {
        return;
    }
    // Inside the app's root, whose texts and theme the card reads.
    m_layer = new Layer(this, overlayHost(m_anchor));
    m_card = m_options.buildCard ? m_options.buildCard(m_layer) : new QWidget(m_layer);
    m_effect = new ScaleFadeEffect(Qt::AlignHCenter | Qt::AlignTop, m_card);
    m_card->setGraphicsEffect(m_effect);
    applyProgress(m_transition->value());
    watchAnchorChain(true);
    // Escape dismisses the card as a press outside it does.
    new FocusReturn(m_layer, [this] {
        if (m_options.onDismiss) {
            m_options.onDismiss();
        }
    });
    // A screen reader reads the card as a menu named as the control that opened it, and the keyboard
    // starts on its first control.
    if (m_card->accessibleName().isEmpty()) {
        m_card->setAccessibleName(openerName(m_anchor));
    }
    if (AccessibleControl::of(m_card) == nullptr) {
        AccessibleControl::describe(m_card, QAccessible::PopupMenu);
    }
    m_layer->show();
    m_layer->raise();
    place();
    focusFirstWithin(m_card);
}

void AnchoredPortal::hideLayer() {
    watchAnchorChain(false);
    if (QWidget* layer = m_layer.data()) {
        m_layer = nullptr;
        m_card = nullptr;
        layer->hide();
        // Later: the press that dismissed the card may still be on its way through the layer.
        layer->deleteLater();
    }
}

void AnchoredPortal::watchAnchorChain(bool watch) {
    for (const QPointer<QObject>& watched : std::as_const(m_watched)) {
        if (watched) {
            watched->removeEventFilter(this);
        }
    }
    m_watched.clear();
    if (!watch || !m_anchor) {
        return;
    }
    for (QWidget* widget = m_anchor; widget != nullptr; widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        m_watched.append(widget);
        if (widget->isWindow()) {
            break;
        }
    }
}

bool AnchoredPortal::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (m_layer && watched == m_layer->parentWidget() && event->type() == QEvent::Resize) {
                m_layer->setGeometry(m_layer->parentWidget()->rect());
            }
            place();
            break;
        case QEvent::ParentChange:
            watchAnchorChain(true);
            place();
            break;
        case QEvent::ChildAdded:
            // A child made later would stack above the layer.
            if (m_layer && watched == m_layer->parentWidget() &&
                static_cast<QChildEvent*>(event)->child() != m_layer) {
                m_layer->raise();
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void AnchoredPortal::place() {
    if (!m_layer || !m_card) {
        return;
    }
    QWidget* window = m_layer->parentWidget();
    const bool anchorShown =
        m_anchor && m_anchor->isVisible() && !m_anchor->size().isEmpty() && window->isAncestorOf(m_anchor);
    if (!anchorShown) {
        m_card->hide();
        m_layer->update();
        return;
    }
    const QRect anchor(m_anchor->mapTo(window, QPoint(0, 0)), m_anchor->size());
    const QSize hint = m_card->sizeHint().expandedTo(m_card->minimumSizeHint());
    m_shownPlacement = placementFor(anchor, hint.height(), window->height());
    const bool above = m_shownPlacement == Placement::above;
    const int room = above ? anchor.top() - m_options.gap - kWindowMargin
                           : window->height() - anchor.bottom() - 1 - m_options.gap - kWindowMargin;
    const QSize size(hint.width(), std::max(0, std::min(hint.height(), room)));
    // Centred on the anchor, but kept inside the window so a card next to an edge is not cut.
    const int centredLeft = anchor.center().x() + 1 - size.width() / 2;
    const int left = std::clamp(centredLeft, kWindowMargin,
                                std::max(kWindowMargin, window->width() - kWindowMargin - size.width()));
    const int top =
        above ? anchor.top() - m_options.gap - size.height() : anchor.bottom() + 1 + m_options.gap;
    if (m_effect) {
        m_effect->setPivot(Qt::AlignHCenter | (above ? Qt::AlignBottom : Qt::AlignTop));
    }
    m_card->setGeometry(QRect(QPoint(left, top), size));
    m_card->show();
    m_layer->raise();
    m_layer->update();
}

AnchoredPortal::Placement AnchoredPortal::placementFor(const QRect& anchor, int cardHeight,
                                                       int windowHeight) const {
    const int roomAbove = anchor.top() - m_options.gap - kWindowMargin;
    const int roomBelow = windowHeight - anchor.bottom() - 1 - m_options.gap - kWindowMargin;
    const bool preferAbove = m_options.placement == Placement::above;
    const int preferredRoom = preferAbove ? roomAbove : roomBelow;
    const int otherRoom = preferAbove ? roomBelow : roomAbove;
    if (cardHeight <= preferredRoom || otherRoom <= preferredRoom) {
        return m_options.placement;
    }
    return preferAbove ? Placement::below : Placement::above;
}

void AnchoredPortal::applyProgress(double value) {
    if (m_effect) {
        m_effect->setProgress(portalScaleAt(value), portalOpacityAt(value));
    }
    if (m_layer) {
        m_layer->update();
    }
}
