/*
 * Sends a line to a replaceable printer kept in one function-local static, or to standard output
 * while that printer is empty.
 */
#include "core/helpers/console_print.h"

#include <cstdio>
#include <utility>

namespace {

std::function<void(const QString&)>& printer() {
    static std::function<void(const QString&)> instance;
    return instance;
}

}  // namespace

void consolePrint(const QString& line) {
    if (printer()) {
        printer()(line);
        return;
    }
    const QByteArray text = line.toUtf8();
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Returns the printer it replaces, so a test can put it back afterwards.
std::function<void(const QString&)> setConsolePrinter(std::function<void(const QString&)> printer_) {
    return std::exchange(printer(), std::move(printer_));
}
