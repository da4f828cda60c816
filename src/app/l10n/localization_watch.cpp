/*
 * Ties a widget's texts to the localization scope above it. Construction, a show and a change of
 * parent all lead to followScope, which runs the callback only when it finds a different scope.
 * Between those moments the scope's own signal runs it.
 */
#include "l10n/localization_watch.h"

#include "l10n/localization_scope.h"

#include <QEvent>
#include <QWidget>

LocalizationWatch::LocalizationWatch(QWidget* widget, std::function<void()> retranslate)
    : QObject(widget), m_widget(widget), m_retranslate(std::move(retranslate)) {
    m_widget->installEventFilter(this);
    // May call retranslate at once, so whatever it touches must already exist.
    followScope();
}

bool LocalizationWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_widget && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)) {
        followScope();
    }
    return QObject::eventFilter(watched, event);
}

void LocalizationWatch::followScope() {
    const LocalizationScope* scope = LocalizationScope::find(m_widget);
    if (scope == m_scope) {
        return;
    }
    if (m_scope) {
        disconnect(m_scope, nullptr, this, nullptr);
    }
    m_scope = scope;
    if (scope == nullptr) {
        return;
    }
    connect(scope, &LocalizationScope::localizationsChanged, this, [this] { m_retranslate(); });
    m_retranslate();
}
