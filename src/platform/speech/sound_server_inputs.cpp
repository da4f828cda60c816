#include "platform/speech/sound_server_inputs.h"

#include <QDeadlineTimer>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

#include <memory>

namespace {

struct Listing {
    bool done = false;
    bool found = false;
};

void onSource(pa_context*, const pa_source_info* source, int last, void* data) {
    auto* listing = static_cast<Listing*>(data);
    if (last != 0) {
        listing->done = true;
        return;
    }
    if (source->monitor_of_sink == PA_INVALID_INDEX) {
        listing->found = true;
    }
}

void onContextState(pa_context* context, void* data) {
    auto* listing = static_cast<Listing*>(data);
    switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            if (pa_operation* operation = pa_context_get_source_info_list(context, onSource, listing)) {
                pa_operation_unref(operation);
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
    void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }
};
struct ContextDeleter {
    void operator()(pa_context* context) const {
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};

}  // namespace

bool SoundServerInputs::anyPresent(std::chrono::milliseconds timeout) {
    const std::unique_ptr<pa_mainloop, MainloopDeleter> loop(pa_mainloop_new());
    if (!loop) {
        return false;
    }
    const std::unique_ptr<pa_context, ContextDeleter> context(
        pa_context_new(pa_mainloop_get_api(loop.get()), "quillox"));
    if (!context) {
        return false;
    }
    Listing listing;
    pa_context_set_state_callback(context.get(), onContextState, &listing);
    // No flags, as Qt Multimedia connects: the server may be started on demand where it is set up so.
    if (pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        return false;
    }
    const QDeadlineTimer deadline(timeout);
    while (!listing.done && !deadline.hasExpired()) {
        const auto remaining =
            std::chrono::duration_cast<std::chrono::microseconds>(deadline.remainingTimeAsDuration());
        if (pa_mainloop_prepare(loop.get(), int(remaining.count())) < 0 || pa_mainloop_poll(loop.get()) < 0 ||
            pa_mainloop_dispatch(loop.get()) < 0) {
            break;
        }
    }
    return listing.found;
}
