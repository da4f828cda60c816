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
