#include "shared/widgets/zuno_modal_dialog.h"

#include "shared/utils/color_contrast.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/focus_return.h"
#include "start/theme/zuno_context_extension.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

ZunoModalDialog::ZunoModalDialog(QWidget* parent) : ZunoWidget(parent) {
    setAttribute(Qt::WA_StyledBackground, false);
    setFocusPolicy(Qt::StrongFocus);
    AccessibleControl::describe(this, QAccessible::Dialog);
    new FocusReturn(this);
}

void ZunoModalDialog::finish(const QString& actionId) {
    if (m_finished) {
        return;
    }
    m_finished = true;
    hide();
    Q_EMIT finished(actionId);
    deleteLater();
}

void ZunoModalDialog::followPage(QWidget* page) {
    if (page == nullptr || m_page != nullptr) {
        return;
    }
    m_page = page;
    page->installEventFilter(this);
    connect(page, &QObject::destroyed, this, [this] { finish(QString()); });
}

void ZunoModalDialog::showWithPage() {
    QWidget* host = parentWidget();
    if (m_finished || m_page == nullptr || host == nullptr) {
        return;
    }
    const bool pageShown = m_page->isVisibleTo(host);
    if (pageShown == !isHidden()) {
        return;
    }
    setVisible(pageShown);
    if (pageShown) {
        raise();
    }
}

QColor ZunoModalDialog::cardColor() const {
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    // A raised surface takes on some of the scheme's tint, so the card stands out from a page of the
    // same surface colour behind the barrier.
    QColor tint = theme.colorScheme.surfaceTint;
    tint.setAlphaF(kSurfaceTintOpacity);
    return ColorContrast::blended(theme.dialogBackgroundColor, tint);
}

bool ZunoModalDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    if (watched == m_page && m_page != nullptr) {
        if (event->type() == QEvent::Hide) {
            // At once, so no press or key meant for the page above reaches the page below.
            showWithPage();
        } else if (event->type() == QEvent::Show) {
            // Once the page's stack has finished its switch, which hands the keyboard to the page: the
            // dialog then takes it, and gives it back to the page when it closes.
            QMetaObject::invokeMethod(this, &ZunoModalDialog::showWithPage, Qt::QueuedConnection);
        }
    }
    return ZunoWidget::eventFilter(watched, event);
}

void ZunoModalDialog::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), theme.barrierColor);
    painter.setPen(QPen(theme.colorScheme.inverseSurface, 1.0));
    painter.setBrush(cardColor());
    painter.drawRoundedRect(QRectF(card()->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), cardRadius(),
                            cardRadius());
}

void ZunoModalDialog::mousePressEvent(QMouseEvent* event) {
    if (m_dismissible && !card()->geometry().contains(event->position().toPoint())) {
        finish(QString());
        return;
    }
    event->accept();
}

void ZunoModalDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_dismissible) {
        finish(QString());
        return;
    }
    event->accept();
}

bool ZunoModalDialog::focusNextPrevChild(bool next) {
    return focusNextPrevWithin(this, next);
}
