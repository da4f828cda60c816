/*
 * Keeps header fields as an ordered list in which a name may repeat, matching names without regard
 * to case. Adding appends unconditionally, while setting and merging first clear away or overwrite
 * fields of the same name.
 */
#include "platform/http/http_headers.h"

#include <algorithm>

namespace {

bool sameName(const QByteArray& left, const QByteArray& right) {
    return left.compare(right, Qt::CaseInsensitive) == 0;
}

}  // namespace

HttpHeaders::HttpHeaders(std::initializer_list<Entry> entries) {
    for (const Entry& entry : entries) {
        add(entry.first, entry.second);
    }
}

void HttpHeaders::set(const QByteArray& name, const QByteArray& value) {
    qsizetype first = -1;
    for (qsizetype i = 0; i < m_entries.size();) {
        if (!sameName(m_entries.at(i).first, name)) {
            ++i;
        } else if (first < 0) {
            // The first match keeps its position and the spelling of its name; only the value
            // changes.
            first = i;
            m_entries[i].second = value;
            ++i;
        } else {
            // The index stays put, since the next entry has just moved into this slot.
            m_entries.removeAt(i);
        }
    }
    if (first < 0) {
        m_entries.append({name, value});
    }
}

void HttpHeaders::add(const QByteArray& name, const QByteArray& value) {
    m_entries.append({name, value});
}

void HttpHeaders::remove(const QByteArray& name) {
    m_entries.removeIf([&](const Entry& entry) { return sameName(entry.first, name); });
}

bool HttpHeaders::contains(const QByteArray& name) const {
    return std::any_of(m_entries.cbegin(), m_entries.cend(),
                       [&](const Entry& entry) { return sameName(entry.first, name); });
}

QByteArray HttpHeaders::value(const QByteArray& name) const {
    QByteArray joined;
    bool found = false;
    for (const Entry& entry : m_entries) {
        if (sameName(entry.first, name)) {
            // A flag rather than a test for empty text, so an empty first value still counts: ""
            // and "x" give ", x".
            if (found) {
                joined += ", ";
            }
            joined += entry.second;
            found = true;
        }
    }
    return joined;
}

void HttpHeaders::merge(const HttpHeaders& other) {
    // All removals come before the append, so names repeated within `other` survive: A:1 merged
    // with a:2 and a:3 leaves both a:2 and a:3.
    for (const Entry& entry : other.m_entries) {
        remove(entry.first);
    }
    m_entries.append(other.m_entries);
}
