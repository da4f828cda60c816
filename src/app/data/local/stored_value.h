#pragma once

#include "core/di/service_locator.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"

#include "platform/boxstore/box.h"
#include "platform/boxstore/box_error.h"

#include <QString>

#include <exception>
#include <optional>

/// What reading one key of a box (the common box, unless said otherwise) gave a local store. A value that is
/// there but cannot be read is `unreadable`; the store's next write sets it aside in the box instead of
/// overwriting it. A box that cannot be reached at all is `failed`, and writes give up with its error.
template <typename T>
struct StoredValue {
    enum class State { absent, present, unreadable, failed };

    State state = State::absent;
    T value{};
    std::exception_ptr error;

    /// Reads `key` of the container's Box and decodes what is there with `decode`, which returns nothing
    /// for a value to be treated as absent and throws for one it cannot read. Never throws.
    template <typename Decode>
    static StoredValue read(ServiceLocator& locator, const QString& key, Decode decode) {
        try {
            return read(*locator.get<Box>(), key, std::move(decode));
        } catch (...) {
            StoredValue stored;
            stored.state = State::failed;
            stored.error = std::current_exception();
            return stored;
        }
    }

    /// As above, for `key` of `box`.
    template <typename Decode>
    static StoredValue read(const Box& box, const QString& key, Decode decode) {
        StoredValue stored;
        BoxValue raw;
        try {
            raw = box.get(key);
        } catch (const BoxError& error) {
            stored.state =
                error.kind() == BoxError::Kind::unreadableValue ? State::unreadable : State::failed;
            stored.error = std::current_exception();
            return stored;
        } catch (...) {
            stored.state = State::failed;
            stored.error = std::current_exception();
            return stored;
        }
        if (raw.isNull()) {
            return stored;
        }
        try {
            std::optional<T> decoded = decode(raw);
            if (decoded) {
                stored.value = std::move(*decoded);
                stored.state = State::present;
            }
        } catch (...) {
            stored.state = State::unreadable;
            stored.error = std::current_exception();
        }
        return stored;
    }

    /// The text of the read's failure; empty when it had none.
    QString errorText() const { return exceptionText(error); }

    /// Makes room for a write to `key` of `box`: rethrows the error of a failed read, and sets an unreadable
    /// value aside, logging that under `owner`.
    void prepareWrite(Box& box, const QString& key, const QString& owner) const {
        if (state == State::failed) {
            std::rethrow_exception(error);
        }
        if (state == State::unreadable && box.setAside(key)) {
            logWarning(
                QStringLiteral("%1: the stored \"%2\" could not be read (%3); it was kept aside in the box "
                               "and a new value is stored")
                    .arg(owner, key, errorText()));
        }
    }
};
