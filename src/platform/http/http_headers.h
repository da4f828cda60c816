#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <initializer_list>

/// Header fields in the order they were set; names compare without regard to case.
class HttpHeaders {
public:
    using Entry = QPair<QByteArray, QByteArray>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Entry> entries);

    /// Replaces every field named `name` by one holding `value`, in the place of the first.
    void set(const QByteArray& name, const QByteArray& value);
    /// Adds a field, keeping those of the same name.
    void add(const QByteArray& name, const QByteArray& value);
    void remove(const QByteArray& name);
    bool contains(const QByteArray& name) const;
    /// The value of `name`, several fields of that name joined by ", "; empty when there is none.
    QByteArray value(const QByteArray& name) const;
    /// Replaces the fields named in `other` by its fields, added at the end.
    void merge(const HttpHeaders& other);

    const QList<Entry>& entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

    bool operator==(const HttpHeaders&) const = default;

private:
    QList<Entry> m_entries;
};
