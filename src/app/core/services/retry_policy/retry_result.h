#pragma once

#include "core/helpers/exception_text.h"

#include <QDebug>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <utility>
#include <variant>

/// The outcome of a RetryPolicy run: the data of the attempt that succeeded, or every error on the way.
template <typename T>
class RetryResult {
public:
    struct Success {
        T data;
        /// The attempt that succeeded, from 1.
        int attemptCount = 0;
        /// From the start of the first attempt to the success.
        std::chrono::microseconds totalDuration{0};

        bool operator==(const Success&) const = default;
    };

    struct Failure {
        std::exception_ptr lastError;
        int attemptCount = 0;
        /// From the start of the first attempt to the decision to give up.
        std::chrono::microseconds totalDuration{0};
        /// One per failed attempt, in order.
        QList<std::exception_ptr> allErrors;

        bool operator==(const Failure&) const = default;
    };

    RetryResult(Success success) : m_outcome(std::move(success)) {}
    RetryResult(Failure failure) : m_outcome(std::move(failure)) {}

    bool isSuccess() const { return std::holds_alternative<Success>(m_outcome); }
    /// Throws std::bad_variant_access on a failure.
    const Success& success() const { return std::get<Success>(m_outcome); }
    /// Throws std::bad_variant_access on a success.
    const Failure& failure() const { return std::get<Failure>(m_outcome); }

    /// Calls `onSuccess(data, attemptCount, totalDuration)` or
    /// `onFailure(lastError, attemptCount, totalDuration, allErrors)` and returns what it returns.
    template <typename OnSuccess, typename OnFailure>
    decltype(auto) when(OnSuccess&& onSuccess, OnFailure&& onFailure) const {
        if (const auto* outcome = std::get_if<Success>(&m_outcome)) {
            return std::forward<OnSuccess>(onSuccess)(outcome->data, outcome->attemptCount,
                                                      outcome->totalDuration);
        }
        const Failure& outcome = std::get<Failure>(m_outcome);
        return std::forward<OnFailure>(onFailure)(outcome.lastError, outcome.attemptCount,
                                                  outcome.totalDuration, outcome.allErrors);
    }

    bool operator==(const RetryResult&) const = default;

    QString toString() const {
        return when(
            [](const T& data, int attemptCount, std::chrono::microseconds totalDuration) {
                return QStringLiteral("RetryResult.success(data: %1, attemptCount: %2, totalDuration: %3us)")
                    .arg(dataText(data), QString::number(attemptCount),
                         QString::number(totalDuration.count()));
            },
            [](const std::exception_ptr& lastError, int attemptCount, std::chrono::microseconds totalDuration,
               const QList<std::exception_ptr>& allErrors) {
                QStringList errors;
                for (const std::exception_ptr& error : allErrors) {
                    errors.append(exceptionText(error));
                }
                return QStringLiteral(
                           "RetryResult.failure(lastError: %1, attemptCount: %2, totalDuration: %3us, "
                           "allErrors: [%4])")
                    .arg(exceptionText(lastError), QString::number(attemptCount),
                         QString::number(totalDuration.count()), errors.join(QStringLiteral(", ")));
            });
    }

private:
    static QString dataText(const T& data) {
        if constexpr (requires(QDebug debug, const T& value) { debug << value; }) {
            QString text;
            QDebug(&text).nospace().noquote() << data;
            return text;
        } else {
            return QStringLiteral("<value>");
        }
    }

    std::variant<Success, Failure> m_outcome;
};
