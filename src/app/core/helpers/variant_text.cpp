/*
 * Renders a QVariant by its type and calls itself for list elements and map values, so nested
 * containers come out in full, as in {a: [1, null], b: true}. Strings get no quotes.
 */
#include "core/helpers/variant_text.h"

#include <QLocale>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

QString variantText(const QVariant& value) {
    // Has to come before the switch, since a null QVariant can still carry a type such as Bool and
    // would print as false.
    if (!value.isValid() || value.isNull()) {
        return QStringLiteral("null");
    }
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QMetaType::Double:
        case QMetaType::Float:
            // Fewest digits that read back as the same double: 2.0 prints as 2.
            return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        case QMetaType::QVariantList:
        case QMetaType::QStringList: {
            QStringList parts;
            for (const QVariant& element : value.toList()) {
                parts.append(variantText(element));
            }
            return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
        }
        case QMetaType::QVariantMap: {
            const QVariantMap map = value.toMap();
            QStringList parts;
            // QVariantMap iterates in key order, so the text does not depend on insertion order.
            for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
                parts.append(entry.key() + QStringLiteral(": ") + variantText(entry.value()));
            }
            return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
        }
        default:
            break;
    }
    return value.toString();
}
