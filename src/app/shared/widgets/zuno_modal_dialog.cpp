#include "shared/widgets/zuno_modal_dialog.h"

#include "start/theme/zuno_context_extension.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// `over` laid on the opaque `base`.
QColor modalDialogOverlay(const QColor& base, const QColor& over) {
    const float a = over.alphaF();
    return QColor::fromRgbF(over.redF() * a + base.redF() * (1 - a),
                            over.greenF() * a + base.greenF() * (1 - a),
                            over.blueF() * a + base.blueF() * (1 - a));
}

}  // namespace

ZunoModalDialog::ZunoModalDialog(QWidget* parent) : ZunoWidget(parent) {
    setAttribute(Qt::WA_StyledBackground, false);
    setFocusPolicy(Qt::StrongFocus);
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
    return modalDialogOverlay(theme.dialogBackgroundColor, tint);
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
