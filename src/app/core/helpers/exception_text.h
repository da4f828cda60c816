#pragma once

#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

/// The message of the error `error` holds: what() of a std::exception, the text of a thrown QString,
/// std::string or C string, "Unknown error" for anything else; the empty text for no error.
inline QString exceptionText(const std::exception_ptr& error) {
    if (!error) {
        return {};
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return QString::fromUtf8(exception.what());
    } catch (const QString& text) {
        return text;
    } catch (const std::string& text) {
        return QString::fromStdString(text);
    } catch (const char* text) {
        return QString::fromUtf8(text);
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}

/// `error` itself when it holds a std::exception, otherwise a std::runtime_error with its text, so
/// callers that rethrow it can rely on what().
inline std::exception_ptr asStdException(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception&) {
        return error;
    } catch (...) {
        return std::make_exception_ptr(std::runtime_error(exceptionText(error).toStdString()));
    }
}
