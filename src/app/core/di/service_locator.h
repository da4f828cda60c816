#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

/// Thrown by a lookup the container cannot answer: a type nobody registered, or a creation routine
/// that (through its dependencies) needs its own type.
class ServiceLookupError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

/// Maps a service type to the routine that makes it. A lazy singleton is made on its first lookup and
/// kept until reset; a factory makes a new instance, owned by the caller, on every lookup. UI thread only.
class ServiceLocator {
public:
    template <typename T>
    using Creator = std::function<std::shared_ptr<T>()>;

    template <typename T>
    void registerLazySingleton(Creator<T> create) {
        add(typeid(T), Kind::lazySingleton, erase(std::move(create)));
    }

    template <typename T>
    void registerFactory(Creator<T> create) {
        add(typeid(T), Kind::factory, erase(std::move(create)));
    }

    /// The instance for `T`; throws ServiceLookupError when `T` is not registered.
    template <typename T>
    std::shared_ptr<T> get() {
        return std::static_pointer_cast<T>(resolve(typeid(T)));
    }

    template <typename T>
    bool isRegistered() const {
        return m_registrations.contains(typeid(T));
    }

    /// Forgets every registration and every instance; closes nothing.
    QCoro::Task<> reset();
    /// Completes when every registration that announces its readiness later is ready; none does.
    QCoro::Task<> allReady();

private:
    enum class Kind { lazySingleton, factory };

    struct Registration {
        Kind kind;
        Creator<void> create;
        std::shared_ptr<void> instance;
        bool creating = false;
    };

    template <typename T>
    static Creator<void> erase(Creator<T> create) {
        return [create = std::move(create)]() -> std::shared_ptr<void> { return create(); };
    }

    void add(const std::type_info& type, Kind kind, Creator<void> create);
    std::shared_ptr<void> resolve(const std::type_info& type);

    std::unordered_map<std::type_index, Registration> m_registrations;
};

/// The process-wide container, created on first use.
ServiceLocator& serviceLocator();

/// A readable name for `type`, for error texts.
QString typeDisplayName(const std::type_info& type);
