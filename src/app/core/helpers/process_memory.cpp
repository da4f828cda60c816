/*
 * Reads the resident size from Linux's /proc and has glibc trim its heap.
 */
#include "core/helpers/process_memory.h"

#include <QFile>
#include <QList>

#include <malloc.h>
#include <unistd.h>

namespace ProcessMemory {

qint64 residentBytes() {
    // The second field of statm is the resident set, in pages.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // simplified() removes the trailing line break, so splitting at blanks leaves bare number
    // fields.
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    if (fields.size() < 2) {
        return 0;
    }
    bool ok = false;
    const qint64 pages = fields.at(1).toLongLong(&ok);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // With pages of 4096 bytes, 2500 pages give 10240000.
    return ok && pageSize > 0 ? pages * pageSize : 0;
}

void releaseFreedMemory() {
    malloc_trim(0);
}

}  // namespace ProcessMemory
