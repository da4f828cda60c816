#pragma once

#include "platform/boxstore/box_value.h"

#include <QJsonValue>

/// `json` as box values: objects as maps, arrays as lists, whole numbers up to 2^53 as integers, other
/// numbers as doubles; null and undefined as null.
BoxValue boxValueFromJson(const QJsonValue& json);
/// The JSON form of `value`; throws BoxError (format) for bytes, dates and records, which JSON cannot hold.
QJsonValue boxValueToJson(const BoxValue& value);
