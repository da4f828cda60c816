/*
 * Counts through a tutorial's steps and keeps a process-wide table from names to scopes. start()
 * makes the scope active, and moves outside an active run are ignored without a signal.
 */
#include "core/showcase/showcase_scope.h"

#include <QHash>
#include <QPointer>

namespace {

QHash<QString, QPointer<ShowcaseScope>>& registry() {
    static QHash<QString, QPointer<ShowcaseScope>> scopes;
    return scopes;
}

}  // namespace

ShowcaseScope::ShowcaseScope(QString name, QObject* parent) : QObject(parent), m_name(std::move(name)) {
    registry().insert(m_name, this);
}

ShowcaseScope::~ShowcaseScope() {
    // A later scope may have taken over the name, and its entry must survive this one's end.
    if (registry().value(m_name) == this) {
        registry().remove(m_name);
    }
}

ShowcaseScope* ShowcaseScope::named(const QString& name) {
    return registry().value(name);
}

void ShowcaseScope::start(int stepCount) {
    m_count = stepCount;
    m_current = stepCount > 0 ? 0 : -1;
    if (m_current >= 0) {
        Q_EMIT stepChanged(m_current);
    }
}

void ShowcaseScope::next() {
    if (!isActive()) {
        return;
    }
    // With 3 steps, next() at step 2 finds 2 + 1 >= 3 and dismisses.
    if (m_current + 1 >= m_count) {
        dismiss();
        return;
    }
    Q_EMIT stepChanged(++m_current);
}

void ShowcaseScope::previous() {
    if (!isActive() || m_current == 0) {
        return;
    }
    Q_EMIT stepChanged(--m_current);
}

void ShowcaseScope::dismiss() {
    if (!isActive()) {
        return;
    }
    m_current = -1;
    Q_EMIT dismissed();
}
