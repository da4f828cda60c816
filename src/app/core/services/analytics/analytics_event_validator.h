#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

/// Whether an analytics event may be sent: names of 1 to 40 characters that start with a letter and hold
/// only letters, digits and underscores; at most 25 parameters whose keys follow the same rule and whose
/// values print in at most 100 characters. Nothing is trimmed or repaired.
class AnalyticsEventValidator {
public:
    static constexpr int kMaxNameLength = 40;
    static constexpr int kMaxParameters = 25;
    static constexpr int kMaxValueLength = 100;

    static bool isValidEventName(const QString& name);
    /// An empty (invalid or null) value is always accepted.
    static bool isValidEventParameters(const QVariantMap& parameters);

    /// The text form a value is judged by: its string form, lists and maps as compact JSON.
    static QString textForm(const QVariant& value);
    static bool isEmptyValue(const QVariant& value) { return !value.isValid() || value.isNull(); }
};
