/*
 * Wraps content and a heading in the adaptive container and covers the area behind it with the
 * theme's barrier colour. Whether the container has a card decides what card() and cardRadius()
 * report.
 */
#include "features/home/widgets/adaptive_dialog.h"

#include "shared/widgets/adaptive_full_page_dialog_container.h"
#include "start/theme/zuno_context_extension.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Has no parent yet: it is built as an argument of the delegating constructor, before the dialog
// itself exists.
QLabel* adaptiveDialogHeading(const QString& title) {
    auto* heading = new QLabel(title);
    heading->setTextFormat(Qt::PlainText);
    heading->setObjectName(QStringLiteral("adaptiveDialogTitle"));
    QFont font = heading->font();
    font.setBold(true);
    font.setPixelSize(18);
    heading->setFont(font);
    return heading;
}

}  // namespace

AdaptiveDialog::AdaptiveDialog(QWidget* content, const QString& title, QWidget* parent)
    : AdaptiveDialog(content, adaptiveDialogHeading(title), title, parent) {}

AdaptiveDialog::AdaptiveDialog(QWidget* content, QWidget* heading, const QString& title, QWidget* parent)
    : ZunoModalDialog(parent) {
    setWindowTitle(title);
    // The container's close callback ends the dialog with an empty id, which tells closing apart
    // from an action's id.
    m_container = new AdaptiveFullPageDialogContainer(
        content, heading, [this] { finish(QString()); }, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_container);
}

QWidget* AdaptiveDialog::card() const {
    // The full page has no card: all of it is the dialog's.
    return m_container->card() != nullptr ? m_container->card() : m_container;
}

// Follows the same test as card(): 12 for the panel, 0 for the full page, so the radius fits the
// widget reported there.
double AdaptiveDialog::cardRadius() const {
    return m_container->card() != nullptr ? 12 : 0;
}

void AdaptiveDialog::paintEvent(QPaintEvent*) {
    // Only the backdrop: the container draws its card or page itself.
    QPainter painter(this);
    painter.fillRect(rect(), ZunoContextExtension::theme(this).barrierColor);
}
