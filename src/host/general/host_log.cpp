/*
 * Passes each line to the installed printer or, without one, to standard output; debug lines take
 * the same path once the environment allows them.
 */
#include "host/general/host_log.h"

#include <cstdio>

namespace {

HostLog::Printer& hostLogPrinter() {
    static HostLog::Printer printer;
    return printer;
}

}  // namespace

void HostLog::line(const QString& text) {
    if (const Printer& printer = hostLogPrinter()) {
        printer(text);
        return;
    }
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    // Output to a pipe or file is buffered, so the flush makes each line appear at once.
    std::fflush(stdout);
}

void HostLog::debug(const QString& text) {
    if (debugEnabled()) {
        line(text);
    }
}

bool HostLog::debugEnabled() {
    return qEnvironmentVariableIntValue("QUILLOX_HOST_DEBUG") == 1;
}

HostLog::Printer HostLog::setPrinter(Printer printer) {
    Printer previous = std::move(hostLogPrinter());
    hostLogPrinter() = std::move(printer);
    return previous;
}
