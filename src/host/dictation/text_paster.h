#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

/// Puts text into the application in front, as a paste.
class TextPaster {
public:
    virtual ~TextPaster() = default;

    /// Completes once the paste keystroke went out.
    virtual QCoro::Task<> paste(QString text) = 0;
};
