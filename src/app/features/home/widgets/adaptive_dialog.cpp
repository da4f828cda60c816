#include "features/home/widgets/adaptive_dialog.h"

#include "shared/widgets/adaptive_full_page_dialog_container.h"
#include "start/theme/zuno_context_extension.h"

#include <QLabel>
#include <QVBoxLayout>

AdaptiveDialog::AdaptiveDialog(QWidget* content, const QString& title, QWidget* parent)
    : ZunoModalDialog(parent) {
    setWindowTitle(title);
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("adaptiveDialogTitle"));
    QFont font = heading->font();
    font.setBold(true);
    font.setPixelSize(18);
    heading->setFont(font);
    m_container = new AdaptiveFullPageDialogContainer(
        content, heading, [this] { finish(QString()); }, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_container);
}

QWidget* AdaptiveDialog::card() const {
    // The container draws its own panel and closes on a tap beside it.
    return m_container;
}

void AdaptiveDialog::paintEvent(QPaintEvent*) {}
