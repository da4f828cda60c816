#pragma once

#include "core/state/cubit_base.h"

#include <QObject>
#include <QWidget>

#include <memory>
#include <typeindex>
#include <unordered_map>

/// Hands state holders to every widget below a root widget: `of<T>` finds the holder in the nearest
/// scope above a widget. Holders handed in as owned are closed when the scope goes.
class CubitScope : public QObject {
    Q_OBJECT

public:
    /// Attaches the scope to `root` (its parent).
    explicit CubitScope(QWidget* root);
    ~CubitScope() override;

    template <typename T>
    void provide(std::shared_ptr<T> holder, bool owned) {
        m_holders[typeid(T)] = Entry{holder, owned ? std::static_pointer_cast<CubitBase>(holder) : nullptr};
    }
    /// Hands a holder out under an interface it implements, which `of<Interface>` finds; the holder's
    /// owner closes it.
    template <typename Interface>
    void provideAs(std::shared_ptr<Interface> holder) {
        m_holders[typeid(Interface)] = Entry{std::move(holder), nullptr};
    }

    template <typename T>
    std::shared_ptr<T> get() const {
        const auto it = m_holders.find(typeid(T));
        return it == m_holders.end() ? nullptr : std::static_pointer_cast<T>(it->second.holder);
    }

    /// The holder of type `T` in the nearest scope above `widget` (the widget itself included) that
    /// provides one; null when none does.
    template <typename T>
    static std::shared_ptr<T> of(const QWidget* widget) {
        for (const QWidget* at = widget; at; at = at->parentWidget()) {
            if (const CubitScope* scope = scopeOn(at)) {
                if (auto holder = scope->get<T>()) {
                    return holder;
                }
            }
        }
        return nullptr;
    }

private:
    struct Entry {
        std::shared_ptr<void> holder;
        std::shared_ptr<CubitBase> ownedHolder;
    };

    static const CubitScope* scopeOn(const QWidget* widget);

    std::unordered_map<std::type_index, Entry> m_holders;
};
