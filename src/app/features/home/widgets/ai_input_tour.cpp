/*
 * Runs a step-by-step tour over the app's root widget: it dims the window, leaves a hole around
 * one control at a time and puts a tooltip with that step's texts beside it. The ShowcaseScope
 * holds the current step; its stepChanged signal drives showStep, and its dismissed signal hides
 * and deletes the tour. Painting and tooltip placement both take the hole from cutOut, which works
 * it out afresh on each call, so nothing about the target's position is stored.
 */
#include "features/home/widgets/ai_input_tour.h"

#include "core/showcase/showcase_scope.h"
#include "features/home/widgets/showcase_navigation_widget.h"
#include "shared/services/overlay_host.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/focus_return.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

AIInputTour* AIInputTour::start(QWidget* context, ShowcaseScope* scope, const QList<Step>& steps,
                                QWidget* focusAfter) {
    // Over the app's root, whose texts and theme the tour reads.
    QWidget* host = overlayHost(context);
    // Step numbers count the kept steps and not the ones passed in: with seven offered and two
    // hidden, the scope runs five, numbered 0 to 4.
    QList<Step> shown;
    for (const Step& step : steps) {
        if (step.target && step.target->isVisibleTo(host)) {
            shown.append(step);
        }
    }
    // Callers get null when there is nothing to show, and the scope is then left unstarted.
    if (shown.isEmpty() || !scope) {
        return nullptr;
    }
    auto* tour = new AIInputTour(host, scope, std::move(shown), focusAfter);
    // Starts the scope only after the constructor has connected to its signals, so a step
    // announced during start still reaches showStep. The count comes from the tour because `shown`
    // has been moved from.
    scope->start(int(tour->m_steps.size()));
    return tour;
}

void AIInputTour::endOver(QWidget* window) {
    for (AIInputTour* tour : window->findChildren<AIInputTour*>()) {
        if (tour->m_scope) {
            tour->m_scope->dismiss();
        }
    }
}

AIInputTour::AIInputTour(QWidget* window, ShowcaseScope* scope, QList<Step> steps, QWidget* focusAfter)
    : ZunoWidget(window), m_scope(scope), m_steps(std::move(steps)) {
    setObjectName(QStringLiteral("aiInputTour"));
    setGeometry(window->rect());
    window->installEventFilter(this);

    m_tooltip = new QWidget(this);
    m_tooltip->setObjectName(QStringLiteral("aiInputTourTooltip"));
    m_tooltip->setFixedWidth(kTooltipWidth);
    // A screen reader reads the card as a dialog named by its step's title.
    AccessibleControl::describe(m_tooltip, QAccessible::Dialog);
    auto* column = new QVBoxLayout(m_tooltip);
    column->setContentsMargins(14, 12, 14, 10);
    column->setSpacing(6);
    m_title = new QLabel(m_tooltip);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("aiInputTourTitle"));
    m_title->setWordWrap(true);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(16);
    m_title->setFont(titleFont);
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    m_description = new QLabel(m_tooltip);
    m_description->setTextFormat(Qt::PlainText);
    m_description->setObjectName(QStringLiteral("aiInputTourDescription"));
    m_description->setWordWrap(true);
    QFont descriptionFont = m_description->font();
    descriptionFont.setPixelSize(14);
    m_description->setFont(descriptionFont);
    m_description->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 179);"));
    column->addWidget(m_title);
    column->addWidget(m_description);

    connect(scope, &ShowcaseScope::stepChanged, this, [this](int step) { showStep(step); });
    // Deletion is deferred because the dismissal can come from inside the tour's own event
    // handling, or from endOver while it still walks its list of tours.
    connect(scope, &ShowcaseScope::dismissed, this, [this] {
        hide();
        deleteLater();
    });
    // The keyboard stays with the tour while it runs; Escape ends it, and the focus goes back.
    auto* focusReturn = new FocusReturn(this, [this] {
        if (m_scope) {
            m_scope->dismiss();
        }
    });
    focusReturn->setFallback(focusAfter);
    show();
    raise();
}

// Gives -1 once the scope is gone, which cutOut reads as no hole.
int AIInputTour::currentStep() const {
    return m_scope ? m_scope->currentStep() : -1;
}

QRect AIInputTour::cutOut() const {
    const int step = currentStep();
    if (step < 0 || step >= m_steps.size() || !m_steps[step].target) {
        return {};
    }
    // The target and the tour are in different branches of the widget tree, so the position goes
    // through the window they share.
    const QWidget* target = m_steps[step].target;
    const QRect inWindow(target->mapTo(window(), QPoint(0, 0)), target->size());
    return QRect(mapFrom(window(), inWindow.topLeft()), inWindow.size())
        .adjusted(-kCutOutPadding, -kCutOutPadding, kCutOutPadding, kCutOutPadding);
}

void AIInputTour::showStep(int step) {
    if (step < 0 || step >= m_steps.size()) {
        return;
    }
    m_title->setText(m_steps[step].title);
    m_description->setText(m_steps[step].description);
    // Removes the last step's buttons from the layout too, so only one row is ever there; on the
    // first step the pointer is null and this does nothing.
    delete m_navigation;
    m_navigation = new ShowcaseNavigationWidget(step, int(m_steps.size()), m_tooltip);
    m_tooltip->layout()->addWidget(m_navigation);
    // Shown at once so that adjustSize counts its height and its button can take the focus.
    m_navigation->show();
    // Return goes on at once from every step; the button wears the keyboard's focus ring.
    m_tooltip->setAccessibleName(m_steps[step].title);
    m_tooltip->setAccessibleDescription(m_steps[step].description);
    if (auto* main = m_navigation->findChild<QWidget*>(QStringLiteral("showcaseMainButton"))) {
        // The focus stays on the button from step to step; it carries the step's texts, which a screen
        // reader reads with it.
        main->setAccessibleDescription(m_steps[step].title + QStringLiteral(": ") +
                                       m_steps[step].description);
        main->setFocus(Qt::TabFocusReason);
    }
    // Comes after the texts and buttons, which decide the tooltip's height; the repaint then moves
    // the hole and the card, both drawn by the tour itself.
    placeTooltip();
    update();
}

void AIInputTour::placeTooltip() {
    m_tooltip->adjustSize();
    const QRect hole = cutOut();
    // Centred on the hole but kept 12 pixels from the sides: if the tooltip were 300 wide in a
    // 1000 wide window, a hole centred at 950 would give 800, held to 688. The inner qMax keeps
    // the upper bound from falling below 12 in a narrow window.
    const int x = qBound(12, hole.center().x() - kTooltipWidth / 2, qMax(12, width() - kTooltipWidth - 12));
    int y = hole.top() - 12 - m_tooltip->height();
    // Above the hole by choice, below it when there is no room: a hole top at 50 and a height of
    // 100 give -62, so it goes under.
    if (y < 12) {
        y = hole.bottom() + 12;
    }
    m_tooltip->move(x, y);
}

bool AIInputTour::eventFilter(QObject* watched, QEvent* event) {
    // No layout sizes the tour, so it follows its parent's size here; the event still goes on to
    // the parent.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        placeTooltip();
    }
    return ZunoWidget::eventFilter(watched, event);
}

bool AIInputTour::focusNextPrevChild(bool next) {
    return focusNextPrevWithin(this, next);
}

// The hole is only painted, so a press on the highlighted control lands here as well.
void AIInputTour::mousePressEvent(QMouseEvent* event) {
    // The dimmed window takes no input while the tour runs.
    event->accept();
}

void AIInputTour::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath dim;
    dim.addRect(QRectF(rect()));
    QPainterPath hole;
    hole.addRoundedRect(QRectF(cutOut()), kCutOutRadius, kCutOutRadius);
    painter.fillPath(dim.subtracted(hole), QColor(0, 0, 0, kDimAlpha));
    painter.setPen(QPen(QColor(255, 255, 255, 200), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(hole);
    // A dark card under the tooltip keeps its white texts readable over any page.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(24, 24, 24, 235));
    painter.drawRoundedRect(QRectF(m_tooltip->geometry()), 12, 12);
}
