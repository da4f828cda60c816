#include "data/services/backend_failure_text.h"

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/json/json_read_error.h"
#include "platform/backend/backend_exception.h"

namespace {

// PostgREST's code for a single-row read that did not match exactly one row, and PostgreSQL's for a
// text that is no value of the column's type (an id that is no UUID).
constexpr QStringView kNotOneRowCode = u"PGRST116";
constexpr QStringView kInvalidTextCode = u"22P02";

}  // namespace

std::optional<QString> BackendFailureText::shown(const std::exception_ptr& error, const QString& action,
                                                 std::source_location caller) {
    if (!error) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(error);
    } catch (const BackendException& failure) {
        logWarning(action + QStringLiteral(": ") + failure.error().toString(), caller);
        return std::nullopt;
    } catch (const JsonReadError& failure) {
        logWarning(action + QStringLiteral(": unreadable answer: ") + failure.message(), caller);
        return std::nullopt;
    } catch (...) {
    }
    return exceptionText(error);
}

bool BackendFailureText::isMissingRow(const std::exception_ptr& error) {
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const BackendException& failure) {
        const BackendError& refused = failure.error();
        if (refused.kind != BackendErrorKind::database) {
            return false;
        }
        // A single-row read over several rows fails with the same code; only none is a missing row.
        return refused.code == kInvalidTextCode ||
               (refused.code == kNotOneRowCode && refused.details.contains(u" 0 rows"));
    } catch (...) {
    }
    return false;
}
