#pragma once

// Crossing between JSON records and the variants QML reads and hands back. Records stay JSON
// inside the program; these conversions exist for the property and invokable boundary only.

#include "core/json.h"

#include <QVariant>

namespace json {

// null becomes a QML null, objects QVariantMaps, arrays QVariantLists, numbers keep their
// integer or real kind.
QVariant toVariant(const Json &value);

// The reverse. QML has one number type: a real without a fraction that fits a 64-bit integer
// comes back as an integer, so an id taken from a record and handed back still reads as one.
Json fromVariant(const QVariant &value);

} // namespace json
