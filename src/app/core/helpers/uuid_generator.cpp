/*
 * Formats a fresh QUuid as text without its curly braces.
 */
#include "core/helpers/uuid_generator.h"

#include <QUuid>

QString UuidGenerator::v4() const {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
