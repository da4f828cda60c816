#pragma once

#include <qcoro/qcorotask.h>

/// Runs `task` without anybody awaiting it; what it throws goes to the process-wide handler of
/// uncaught errors.
void detach(QCoro::Task<> task);
