#pragma once

#include "engine/method_channel.h"

#include <QVariant>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <exception>
#include <optional>

// What one awaited call ended with. QCoro::waitFor never returns when the awaited task throws,
// so tests await through settle(), which turns the exception into a value.
struct Outcome {
    QVariant value;
    std::exception_ptr error;
};

inline QCoro::Task<Outcome> settle(QCoro::Task<QVariant> task) {
    try {
        // Awaited into a variable first: GCC 12 destroys a co_await result inside a braced
        // initialiser twice.
        QVariant value = co_await task;
        co_return Outcome{std::move(value), nullptr};
    } catch (...) {
        co_return Outcome{QVariant(), std::current_exception()};
    }
}

inline Outcome invoke(const MethodChannel& channel, const QString& method, const QVariant& arguments = {}) {
    return QCoro::waitFor(settle(channel.invokeMethod(method, arguments)));
}

// The exception of `outcome` when it is an Exception; a failure otherwise.
template <typename Exception>
std::optional<Exception> errorOf(const Outcome& outcome) {
    if (!outcome.error) {
        ADD_FAILURE() << "the call succeeded with " << outcome.value.toString().toStdString();
        return std::nullopt;
    }
    try {
        std::rethrow_exception(outcome.error);
    } catch (const Exception& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "the call failed otherwise: " << other.what();
    } catch (...) {
        ADD_FAILURE() << "the call failed with a non-standard exception";
    }
    return std::nullopt;
}
