/*
 * Attaches itself to a root widget as a child object, which is how scopeOn() finds it again.
 */
#include "core/state/cubit_scope.h"

CubitScope::CubitScope(QWidget* root) : QObject(root) {
    setObjectName(QStringLiteral("cubitScope"));
}

CubitScope::~CubitScope() {
    for (auto& [type, entry] : m_holders) {
        if (entry.ownedHolder && !entry.ownedHolder->isClosed()) {
            entry.ownedHolder->close();
        }
    }
}

const CubitScope* CubitScope::scopeOn(const QWidget* widget) {
    // A deeper search would return scopes of nested widgets.
    return widget->findChild<CubitScope*>(QString(), Qt::FindDirectChildrenOnly);
}
