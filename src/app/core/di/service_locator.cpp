/*
 * Keeps one creation routine per type and answers lookups by running it or by returning the stored
 * singleton. The typed templates erase the type and pass through add() and resolve(), which share
 * the registration map. A type must be registered before it is looked up, and a routine may look
 * up other services as long as the chain never comes back to its own type.
 */
#include "core/di/service_locator.h"

#include <cxxabi.h>

#include <cstdlib>

namespace {

// Clears the creation mark however the creation routine ends.
class CreationMark {
public:
    // Sets the mark for the length of a scope; clearing it in the destructor lets a later lookup
    // try again after the routine has thrown.
    explicit CreationMark(bool& creating) : m_creating(creating) { m_creating = true; }
    ~CreationMark() { m_creating = false; }
    CreationMark(const CreationMark&) = delete;
    CreationMark& operator=(const CreationMark&) = delete;

private:
    bool& m_creating;
};

}  // namespace

void ServiceLocator::add(const std::type_info& type, Kind kind, Creator<void> create) {
    // try_emplace leaves an existing entry untouched, so a second registration throws and the
    // first stays in force, whatever their kinds.
    const auto [it, added] = m_registrations.try_emplace(type, Registration{kind, std::move(create), {}});
    if (!added) {
        throw ServiceLookupError(
            QStringLiteral("%1 is already registered").arg(typeDisplayName(type)).toStdString());
    }
}

std::shared_ptr<void> ServiceLocator::resolve(const std::type_info& type) {
    const auto it = m_registrations.find(type);
    if (it == m_registrations.end()) {
        throw ServiceLookupError(QStringLiteral("%1 is not registered in the service locator")
                                     .arg(typeDisplayName(type))
                                     .toStdString());
    }
    // This reference survives registrations made inside create(), since unordered_map does not
    // move its elements when it grows. It does not survive removal of the entry, so a routine must
    // not call reset().
    Registration& registration = it->second;
    if (registration.instance) {
        return registration.instance;
    }
    // If A's routine looks up B and B's looks up A, the second lookup of A finds the mark set and
    // throws instead of recursing without end. This holds for factories too.
    if (registration.creating) {
        throw ServiceLookupError(
            QStringLiteral("creating %1 needs %1 itself").arg(typeDisplayName(type)).toStdString());
    }
    std::shared_ptr<void> instance;
    {
        const CreationMark mark(registration.creating);
        instance = registration.create();
    }
    if (!instance) {
        throw ServiceLookupError(QStringLiteral("the creation routine of %1 made nothing")
                                     .arg(typeDisplayName(type))
                                     .toStdString());
    }
    // Stored only after the null check, so a routine that made nothing is run again on the next
    // lookup.
    if (registration.kind == Kind::lazySingleton) {
        registration.instance = instance;
    }
    return instance;
}

QCoro::Task<> ServiceLocator::reset() {
    // Callers still holding a shared_ptr keep their instance alive; the next lookup throws until
    // the type is registered again.
    m_registrations.clear();
    co_return;
}

QCoro::Task<> ServiceLocator::allReady() {
    co_return;
}

ServiceLocator& serviceLocator() {
    static ServiceLocator locator;
    return locator;
}

QString typeDisplayName(const std::type_info& type) {
    int status = 0;
    // The returned buffer comes from malloc, hence the free() below, which accepts null when
    // demangling failed. The text is copied into the QString before that.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type.name());
    std::free(demangled);
    return name;
}
