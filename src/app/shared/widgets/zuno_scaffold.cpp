/*
 * Stacks an optional app bar, a stretching content slot and an optional bottom bar in one column,
 * and lays a floating element over the bottom right corner. Both bodies go into the slot at
 * construction and stay there; the window's width decides which one is visible, and each resize
 * makes that choice again. The background is filled only when the nearest enclosing scaffold does
 * not already stand on the same colour. A press that reaches the frame takes the focus from a text
 * editor inside it.
 */
#include "shared/widgets/zuno_scaffold.h"

#include "shared/widgets/zuno_mobile_app_bar.h"
#include "start/theme/layout_helper.h"
#include "start/theme/zuno_context_extension.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

ZunoScaffold::ZunoScaffold(Options options, QWidget* parent) : ZunoWidget(parent), m_options(options) {
    setObjectName(QStringLiteral("scaffold"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_options.appBar) {
        column->addWidget(m_options.appBar);
    }
    m_slot = new QVBoxLayout;
    m_slot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_slot, 1);
    for (QWidget* content : {m_options.body, m_options.secondaryBody}) {
        if (content) {
            m_slot->addWidget(content, 1);
        }
    }
    if (m_options.bottomNavigationBar) {
        column->addWidget(m_options.bottomNavigationBar);
    }
    // Kept out of the layout so that it overlaps the content; placeFloating sets its size and
    // position on resize.
    if (m_options.floatingElement) {
        m_options.floatingElement->setParent(this);
        m_options.floatingElement->raise();
    }
    applyTheme();
}

ZunoMobileAppBar* ZunoScaffold::getAppBar(const QWidget* context, std::function<void()> onBack) {
    if (!LayoutHelper::isDisplayMobile(context)) {
        return nullptr;
    }
    auto* title = new QLabel(QStringLiteral("Audio Transcription"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(ZunoContextExtension::font(context, ZunoContextExtension::textTheme(context).bodyLarge));
    return new ZunoMobileAppBar(title, std::move(onBack));
}

QWidget* ZunoScaffold::shownContent() const {
    const bool narrow = LayoutHelper::windowWidthOf(this) < m_options.breakpointWidth;
    return narrow && m_options.secondaryBody ? m_options.secondaryBody : m_options.body;
}

// Also the breakpoint switch, since resizeEvent calls it. A hidden widget takes no room in the
// layout, so the visible body gets the whole slot.
void ZunoScaffold::applyTheme() {
    QWidget* shown = shownContent();
    for (QWidget* content : {m_options.body, m_options.secondaryBody}) {
        if (content) {
            content->setVisible(content == shown);
        }
    }
    update();
}

QColor ZunoScaffold::backgroundColor() const {
    return m_options.backgroundColor.value_or(ZunoContextExtension::scaffoldBackgroundColor(this));
}

void ZunoScaffold::paintEvent(QPaintEvent*) {
    const QColor background = backgroundColor();
    // A scaffold inside one of the same colour leaves the fill to it: the app's, the tab page's and a
    // page's scaffold would otherwise fill the same pixels three times for every repaint of a turning
    // glow or spinner.
    const QWidget* outer = this;
    while (!outer->isWindow() && (outer = outer->parentWidget()) != nullptr) {
        if (const auto* scaffold = qobject_cast<const ZunoScaffold*>(outer)) {
            if (scaffold->backgroundColor() == background) {
                return;
            }
            // Only the nearest scaffold counts: another colour there means this one must fill,
            // whatever lies further out.
            break;
        }
    }
    QPainter painter(this);
    painter.fillRect(rect(), background);
}

void ZunoScaffold::mousePressEvent(QMouseEvent* event) {
    QWidget* focused = QApplication::focusWidget();
    // The focus widget is application-wide, so the ancestor test spares an editor outside this
    // scaffold.
    if (focused && isAncestorOf(focused) &&
        (qobject_cast<QLineEdit*>(focused) || qobject_cast<QPlainTextEdit*>(focused) ||
         qobject_cast<QTextEdit*>(focused) || qobject_cast<QAbstractSpinBox*>(focused))) {
        focused->clearFocus();
    }
    ZunoWidget::mousePressEvent(event);
}

void ZunoScaffold::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    applyTheme();
    placeFloating();
}

void ZunoScaffold::placeFloating() {
    if (QWidget* floating = m_options.floatingElement) {
        // No layout sizes this element, so it takes its own preferred size first. In a 400 × 800
        // scaffold with a bar 56 high, a 56 × 56 element lands at x = 400 - 56 - 16 = 328, y = 800
        // - 56 - 56 - 16 = 672.
        floating->adjustSize();
        const int bottom = m_options.bottomNavigationBar ? m_options.bottomNavigationBar->height() : 0;
        floating->move(width() - floating->width() - 16, height() - bottom - floating->height() - 16);
    }
}
