/*
 * Stores a point and signals after storing, so a listener that reads it back gets the new value.
 */
#pragma once

#include <QObject>
#include <QPointF>

/// Holds a two-dimensional offset and tells listeners when it changes.
class OffsetNotifier : public QObject {
    Q_OBJECT

public:
    explicit OffsetNotifier(QPointF value = {}, QObject* parent = nullptr)
        : QObject(parent), m_value(value) {}

    QPointF value() const { return m_value; }
    void setValue(QPointF value) {
        // QPointF compares with a tolerance, so a minute difference stores and signals nothing.
        if (value != m_value) {
            m_value = value;
            Q_EMIT changed(m_value);
        }
    }

Q_SIGNALS:
    void changed(QPointF value);

private:
    QPointF m_value;
};
