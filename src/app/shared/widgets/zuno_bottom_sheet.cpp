/*
 * Lays a sheet over the whole host window, paints the barrier and the panel's surface, and places
 * the content at the bottom edge. `panelGeometry` works out the panel from the content's wanted
 * height and the drag offset, and `placePanel` applies it after each change in size, content or
 * drag. Outside presses, Escape, a long enough drag and `finishWith` all end in `finish`, which
 * reports once and then deletes the sheet.
 */
#include "shared/widgets/zuno_bottom_sheet.h"

#include "shared/services/overlay_host.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/focus_return.h"
#include "start/theme/zuno_context_extension.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

ZunoBottomSheet* ZunoBottomSheet::show(QWidget* context, QWidget* content, Options options) {
    // The app's root also holds its toasts: those shown while the sheet is open, such as its own errors,
    // stay above it.
    QWidget* window = overlayHost(context);
    // The sheet takes over `content` even when there is no window to show it in, so the caller
    // must not use it after a null result.
    if (window == nullptr) {
        delete content;
        return nullptr;
    }
    auto* sheet = new ZunoBottomSheet(content, std::move(options), window);
    // Qualified because the static `show` of this class hides the inherited one.
    sheet->QWidget::show();
    sheet->raise();
    // Without the focus, Escape would not reach `keyPressEvent`.
    sheet->setFocus();
    return sheet;
}

ZunoBottomSheet::ZunoBottomSheet(QWidget* content, Options options, QWidget* window)
    : ZunoWidget(window), m_options(std::move(options)), m_content(content) {
    setObjectName(m_options.objectName);
    setFocusPolicy(Qt::StrongFocus);
    AccessibleControl::describe(this, QAccessible::Dialog);
    new FocusReturn(this);
    // From now on the content is deleted along with the sheet.
    m_content->setParent(this);
    setGeometry(window->rect());
    // The sheet watches up to three objects: the window for its size, the content for layout
    // changes, and the handle for drags.
    window->installEventFilter(this);
    m_content->installEventFilter(this);
    if (m_options.dragHandle) {
        m_options.dragHandle->installEventFilter(this);
    }
    // A hidden widget gets its resize event when it is shown, so the panel is placed here for the
    // time before.
    placePanel();
}

QRect ZunoBottomSheet::panelGeometry() const {
    const int most = qRound(height() * m_options.maxHeightFraction);
    const int wanted =
        m_content->hasHeightForWidth() ? m_content->heightForWidth(width()) : m_content->sizeHint().height();
    // In a window 800 high with a fraction of 0.5, a content wanting 600 gets 400 and one wanting
    // 300 keeps it. The lower bound turns the -1 of a widget without a size hint into 0.
    const int panelHeight = std::clamp(wanted, 0, most);
    // Dragging shifts the panel down without shrinking it: 300 high in 800, its top is at 500, and
    // at 540 after a drag of 40.
    return {0, height() - panelHeight + qRound(m_dragOffset), width(), panelHeight};
}

void ZunoBottomSheet::placePanel() {
    m_content->setGeometry(panelGeometry());
    // The surface behind the content is painted by the sheet, so moving the content alone would
    // leave it behind.
    update();
}

void ZunoBottomSheet::finish(bool answer) {
    if (m_finished) {
        return;
    }
    // Set first, so that a call made while hiding or from a listener finds the sheet already
    // finished.
    m_finished = true;
    hide();
    Q_EMIT finished(answer);
    // Deferred because this often runs inside an event handler of the sheet or of its handle,
    // which must return before they are destroyed.
    deleteLater();
}

void ZunoBottomSheet::finishWith(const QVariant& result) {
    if (m_finished) {
        return;
    }
    // Stored before `finish` emits, so listeners can read it. The first result counts; later ones
    // are dropped.
    m_result = result;
    finish(true);
}

ZunoBottomSheet* ZunoBottomSheet::of(const QWidget* widget) {
    // Starts at the widget itself and climbs, so the nearest enclosing sheet is found.
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        if (auto* sheet = qobject_cast<ZunoBottomSheet*>(const_cast<QWidget*>(at))) {
            return sheet;
        }
    }
    return nullptr;
}

void ZunoBottomSheet::paintEvent(QPaintEvent*) {
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), theme.barrierColor);
    // A transparent sheet keeps the barrier but leaves the panel's background to its content.
    if (m_options.transparent) {
        return;
    }
    const QRectF panel = panelGeometry();
    QPainterPath shape;
    // The two shapes overlap; the default odd-even rule would leave a hole there.
    shape.setFillRule(Qt::WindingFill);
    shape.addRoundedRect(panel, kRadius, kRadius);
    // Only the top corners are round: the bottom ones sit on the window's edge.
    shape.addRect(panel.adjusted(0, kRadius, 0, 0));
    painter.fillPath(shape.simplified(), theme.colorScheme.surface);
}

void ZunoBottomSheet::mousePressEvent(QMouseEvent* event) {
    if (!panelGeometry().contains(event->position().toPoint())) {
        finish(false);
        return;
    }
    // Keeps a press on the panel that the content did not take from passing on to the window
    // below.
    event->accept();
}

void ZunoBottomSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        finish(false);
        return;
    }
    event->accept();
}

bool ZunoBottomSheet::focusNextPrevChild(bool next) {
    return focusNextPrevWithin(this, next);
}

void ZunoBottomSheet::resizeEvent(QResizeEvent* event) {
    ZunoWidget::resizeEvent(event);
    placePanel();
}

bool ZunoBottomSheet::followDrag(QEvent* event) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Measured in the sheet's coordinates, because the handle moves with the panel and a position
    // relative to it would jump with each step.
    const double y = mapFromGlobal(mouse->globalPosition()).y();
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() != Qt::LeftButton) {
                return false;
            }
            if (m_springBack != nullptr) {
                // A panel caught while springing back would otherwise be pulled by both the
                // animation and the pointer.
                m_springBack->stop();
            }
            // The y at which the offset would be zero. Pressed at 500 with 30 still left, this is
            // 470, and moving on to 520 gives 50 without a jump.
            m_dragStart = y - m_dragOffset;
            return true;
        case QEvent::MouseMove:
            if (!m_dragStart) {
                return false;
            }
            // Upward drags stop at the resting place.
            m_dragOffset = std::max(0.0, y - *m_dragStart);
            placePanel();
            return true;
        case QEvent::MouseButtonRelease: {
            if (!m_dragStart || mouse->button() != Qt::LeftButton) {
                return false;
            }
            m_dragStart.reset();
            // A panel 400 high closes when dragged more than 100; at exactly 100 it springs back.
            if (m_dragOffset > panelGeometry().height() / 4.0) {
                finish(false);
                return true;
            }
            // Created on first use and then reused, so its signal is connected once.
            if (m_springBack == nullptr) {
                m_springBack = new QVariantAnimation(this);
                m_springBack->setDuration(kSpringBackMs);
                m_springBack->setEasingCurve(QEasingCurve::OutCubic);
                connect(m_springBack, &QVariantAnimation::valueChanged, this, [this](const QVariant& offset) {
                    m_dragOffset = offset.toDouble();
                    placePanel();
                });
            }
            m_springBack->setStartValue(m_dragOffset);
            m_springBack->setEndValue(0.0);
            m_springBack->start();
            return true;
        }
        default:
            return false;
    }
}

bool ZunoBottomSheet::eventFilter(QObject* watched, QEvent* event) {
    // Lets through just the three mouse types, which `followDrag` relies on when it casts the
    // event.
    if (watched == m_options.dragHandle.data() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
         event->type() == QEvent::MouseButtonRelease)) {
        // An event used for the drag is kept from the handle; one that was not goes on to the
        // checks below.
        if (followDrag(event)) {
            return true;
        }
    }
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        // The new size leads to `resizeEvent`, which places the panel again.
        setGeometry(parentWidget()->rect());
    } else if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        // The content's layout asks for this when its wanted size changes, so the panel grows or
        // shrinks with it.
        placePanel();
    }
    return ZunoWidget::eventFilter(watched, event);
}
