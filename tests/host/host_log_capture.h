/*
 * Replaces the host log's printer with one that fills a list, and puts the former printer back at
 * the end, so nested captures must end in reverse order.
 */
#pragma once

#include "host/general/host_log.h"

#include <QStringList>

/// Collects the host log's lines while it lives.
class HostLogCapture {
public:
    HostLogCapture() {
        m_previous = HostLog::setPrinter([this](const QString& line) { m_lines.append(line); });
    }
    ~HostLogCapture() { HostLog::setPrinter(std::move(m_previous)); }
    // The installed printer holds this object's address, which a copy would not share.
    HostLogCapture(const HostLogCapture&) = delete;
    HostLogCapture& operator=(const HostLogCapture&) = delete;

    const QStringList& lines() const { return m_lines; }
    qsizetype count(const QString& prefix) const {
        qsizetype found = 0;
        for (const QString& line : m_lines) {
            found += line.startsWith(prefix) ? 1 : 0;
        }
        return found;
    }
    void clear() { m_lines.clear(); }

private:
    QStringList m_lines;
    HostLog::Printer m_previous;
};
