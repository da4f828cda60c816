/*
 * Shows one centred message and then takes itself off the router. The constructor builds an empty
 * label, applyTheme gives it words, font and colour, and the first showEvent queues
 * closeOnDesktop, which raises the toast and pops the route.
 */
#include "features/home/page/camera_page.h"

#include "l10n/app_localizations.h"
#include "shared/services/global_message_service.h"
#include "start/router/zuno_router.h"
#include "start/theme/zuno_context_extension.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

CameraPage::CameraPage(QWidget* parent) : ZunoWidget(parent) {
    setObjectName(QStringLiteral("cameraPage"));
    m_message = new QLabel(this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setObjectName(QStringLiteral("cameraOnlyMobileText"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(m_message);
}

void CameraPage::applyTheme() {
    m_message->setText(AppLocalizations::of(this).cameraOnlyMobile());
    const ZunoTextStyle& style = ZunoContextExtension::textTheme(this).bodyLarge;
    m_message->setFont(ZunoContextExtension::font(this, style));
    // The palette is copied, changed and set back, so its other colours stay as they were.
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, ZunoContextExtension::colorScheme(this).onSurface);
    m_message->setPalette(palette);
    update();
}

void CameraPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ZunoContextExtension::scaffoldBackgroundColor(this));
}

// The close waits for the event loop's next turn, so the page has been drawn once before it goes.
void CameraPage::showEvent(QShowEvent* event) {
    ZunoWidget::showEvent(event);
    if (m_closeScheduled) {
        return;
    }
    // Never reset, so a page that is hidden and shown again does not queue a second pop.
    m_closeScheduled = true;
    QTimer::singleShot(0, this, &CameraPage::closeOnDesktop);
}

void CameraPage::closeOnDesktop() {
    // The page can be hidden between the show event and this call; then neither the toast nor the
    // pop happens.
    if (!isVisible()) {
        return;
    }
    GlobalMessageService::show(MessageType::error, AppLocalizations::of(this).cameraOnlyMobile());
    if (ZunoRouter* router = ZunoRouter::of(this)) {
        router->pop();
    }
}
