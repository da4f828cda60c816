#pragma once

#include <QCoreApplication>
#include <QEvent>

/// Runs the event loop `rounds` times, carrying out the deletions scheduled with deleteLater() too, so
/// queued calls, replies and layout changes have taken effect when it returns.
inline void settleEvents(int rounds = 3) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
