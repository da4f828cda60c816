/*
 * Asks the PulseAudio server whether it has a real input, blocking the caller until the answer or
 * the timeout. anyPresent() obtains the run-time loaded functions, connects a context and turns a
 * private main loop by hand. The callbacks run inside that loop's dispatch step: onContextState()
 * requests the source list once the context is ready, and onSource() goes through it. Both report
 * through one Listing on the caller's stack, so it needs no locking but must not be used after the
 * call returns.
 */
#include "platform/speech/sound_server_inputs.h"

#include <QDeadlineTimer>
#include <QLibrary>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

#include <memory>
#include <type_traits>

namespace {

/// The sound server's client library, loaded on the first check rather than with the program: it brings
/// some twenty libraries of codecs along that no window needs to show.
struct PulseClient {
    // decltype takes each signature from the headers without using the function, so the program
    // needs no link to the library. A new entry needs a matching resolve() line in load().
    decltype(&pa_mainloop_new) mainloopNew = nullptr;
    decltype(&pa_mainloop_free) mainloopFree = nullptr;
    decltype(&pa_mainloop_get_api) mainloopGetApi = nullptr;
    decltype(&pa_mainloop_prepare) mainloopPrepare = nullptr;
    decltype(&pa_mainloop_poll) mainloopPoll = nullptr;
    decltype(&pa_mainloop_dispatch) mainloopDispatch = nullptr;
    decltype(&pa_context_new) contextNew = nullptr;
    decltype(&pa_context_unref) contextUnref = nullptr;
    decltype(&pa_context_connect) contextConnect = nullptr;
    decltype(&pa_context_disconnect) contextDisconnect = nullptr;
    decltype(&pa_context_get_state) contextGetState = nullptr;
    decltype(&pa_context_set_state_callback) contextSetStateCallback = nullptr;
    decltype(&pa_context_get_source_info_list) contextGetSourceInfoList = nullptr;
    decltype(&pa_operation_unref) operationUnref = nullptr;

    /// The client with every function found, or null when the library or one of them is missing; loaded
    /// once, kept for the life of the process.
    static const PulseClient* loaded() {
        // A failed load is remembered as well: the null client stays, and later calls do not try
        // again.
        static const std::unique_ptr<PulseClient> client = load();
        return client.get();
    }

private:
    static std::unique_ptr<PulseClient> load() {
        // Asks for major version 0 of the library. Destroying this local object does not unload
        // it, so the function pointers stay valid after load() returns.
        QLibrary library(QStringLiteral("pulse"), 0);
        if (!library.load()) {
            return nullptr;
        }
        auto client = std::make_unique<PulseClient>();
        bool complete = true;
        // Casts each symbol to the type of the field it fills. One missing symbol makes the whole
        // client null, so callers need no check per function.
        const auto resolve = [&library, &complete](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
            complete = complete && function != nullptr;
        };
        resolve(client->mainloopNew, "pa_mainloop_new");
        resolve(client->mainloopFree, "pa_mainloop_free");
        resolve(client->mainloopGetApi, "pa_mainloop_get_api");
        resolve(client->mainloopPrepare, "pa_mainloop_prepare");
        resolve(client->mainloopPoll, "pa_mainloop_poll");
        resolve(client->mainloopDispatch, "pa_mainloop_dispatch");
        resolve(client->contextNew, "pa_context_new");
        resolve(client->contextUnref, "pa_context_unref");
        resolve(client->contextConnect, "pa_context_connect");
        resolve(client->contextDisconnect, "pa_context_disconnect");
        resolve(client->contextGetState, "pa_context_get_state");
        resolve(client->contextSetStateCallback, "pa_context_set_state_callback");
        resolve(client->contextGetSourceInfoList, "pa_context_get_source_info_list");
        resolve(client->operationUnref, "pa_operation_unref");
        return complete ? std::move(client) : nullptr;
    }
};

// State shared between the waiting loop and the callbacks: `done` ends the wait, whether by an
// answer or a failure, and `found` holds the result.
struct Listing {
    const PulseClient& pulse;
    bool done = false;
    bool found = false;
};

// Called once per source, then a last time with a non-zero `last` at the end of the list or on an
// error. That final call carries no source, so `last` must be tested before `source` is read.
void onSource(pa_context*, const pa_source_info* source, int last, void* data) {
    auto* listing = static_cast<Listing*>(data);
    if (last != 0) {
        listing->done = true;
        return;
    }
    // A monitor names the output it listens to; an invalid index therefore marks a real input.
    if (source->monitor_of_sink == PA_INVALID_INDEX) {
        listing->found = true;
    }
}

// Runs on each state change of the context. The intermediate states of connecting fall through to
// the default and leave the loop waiting.
void onContextState(pa_context* context, void* data) {
    auto* listing = static_cast<Listing*>(data);
    const PulseClient& pulse = listing->pulse;
    switch (pulse.contextGetState(context)) {
        case PA_CONTEXT_READY:
            if (pa_operation* operation = pulse.contextGetSourceInfoList(context, onSource, listing)) {
                // Gives up only our reference; the request itself goes on and still calls
                // onSource().
                pulse.operationUnref(operation);
            } else {
                listing->done = true;
            }
            return;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            listing->done = true;
            return;
        default:
            return;
    }
}

struct MainloopDeleter {
    const PulseClient* pulse;
    void operator()(pa_mainloop* loop) const { pulse->mainloopFree(loop); }
};
// The callback is removed first because disconnecting changes the state once more, and by then the
// Listing it points to, declared after the context, is already gone.
struct ContextDeleter {
    const PulseClient* pulse;
    void operator()(pa_context* context) const {
        pulse->contextSetStateCallback(context, nullptr, nullptr);
        pulse->contextDisconnect(context);
        pulse->contextUnref(context);
    }
};

}  // namespace

bool SoundServerInputs::anyPresent(std::chrono::milliseconds timeout) {
    const PulseClient* pulse = PulseClient::loaded();
    if (pulse == nullptr) {
        return false;
    }
    // Declared before the context so that it is destroyed after it: the context works through this
    // loop's API until it is released.
    const std::unique_ptr<pa_mainloop, MainloopDeleter> loop(pulse->mainloopNew(), MainloopDeleter{pulse});
    if (!loop) {
        return false;
    }
    const std::unique_ptr<pa_context, ContextDeleter> context(
        pulse->contextNew(pulse->mainloopGetApi(loop.get()), "quillox"), ContextDeleter{pulse});
    if (!context) {
        return false;
    }
    Listing listing{*pulse};
    pulse->contextSetStateCallback(context.get(), onContextState, &listing);
    // No flags, as Qt Multimedia connects: the server may be started on demand where it is set up so.
    if (pulse->contextConnect(context.get(), nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        return false;
    }
    const QDeadlineTimer deadline(timeout);
    while (!listing.done && !deadline.hasExpired()) {
        const auto remaining =
            std::chrono::duration_cast<std::chrono::microseconds>(deadline.remainingTimeAsDuration());
        // One turn of the loop: prepare sets the longest wait in microseconds, poll waits, and
        // dispatch runs the callbacks. Passing the time left keeps a silent server from holding
        // the caller past the deadline.
        if (pulse->mainloopPrepare(loop.get(), int(remaining.count())) < 0 ||
            pulse->mainloopPoll(loop.get()) < 0 || pulse->mainloopDispatch(loop.get()) < 0) {
            break;
        }
    }
    // An input seen before a timeout or a loop error still counts, even if the list did not reach
    // its end.
    return listing.found;
}
