/*
 * Converts JSON values to QVariants and back by switching on the stored type and recursing into
 * lists and objects. The round trip keeps null, integers and text recognisable, while a real with
 * no fraction may come back as an integer. Neither direction throws for a type it does not know:
 * such values become null or, from a variant, their text form if they have one.
 */
#include "backend/json_variant.h"

#include <QJSValue>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>

namespace json {

QVariant toVariant(const Json &value)
{
    switch (value.type()) {
    // A discarded parse result and binary data have no QML counterpart here, so they read as null
    // too. The variant holds a null pointer value, which differs from an invalid QVariant.
    case Json::value_t::null:
    case Json::value_t::discarded:
    case Json::value_t::binary:
        return QVariant::fromValue(nullptr);
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        // The cast settles on Qt's own 64-bit type, whichever basic type std::int64_t names on the
        // platform.
        return qint64(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return quint64(value.get<std::uint64_t>());
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string &>());
    case Json::value_t::array: {
        QVariantList list;
        list.reserve(qsizetype(value.size()));
        for (const Json &element : value)
            list.push_back(toVariant(element));
        return list;
    }
    case Json::value_t::object: {
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(QString::fromStdString(it.key()), toVariant(it.value()));
        return map;
    }
    }
    return {};
}

Json fromVariant(const QVariant &value)
{
    // QJSValue has no built-in type number to use as a case label, so it is unwrapped before the
    // switch and the plain variant goes through again.
    if (value.userType() == qMetaTypeId<QJSValue>())
        return fromVariant(value.value<QJSValue>().toVariant());
    switch (value.typeId()) {
    // An invalid variant and an explicit null both become JSON null.
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return nullptr;
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return std::int64_t(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return std::uint64_t(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // 42.0 becomes 42, while 2.5, NaN and 1e16 stay real. The bound lies below 2^53, up to
        // which a double holds each integer exactly, so the cast neither overflows nor picks a
        // neighbouring id.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.0e15)
            return std::int64_t(d);
        return d;
    }
    case QMetaType::QString:
        return fromText(value.toString());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        Json list = Json::array();
        for (const QVariant &element : value.toList())
            list.push_back(fromVariant(element));
        return list;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        Json object = Json::object();
        // toMap also turns a hash into a map, so one loop serves both types.
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object[it.key().toStdString()] = fromVariant(it.value());
        return object;
    }
    default:
        break;
    }
    // Other types that Qt can turn into a string, such as QUrl, are kept as text; the rest become
    // null.
    if (value.canConvert<QString>())
        return fromText(value.toString());
    return nullptr;
}

} // namespace json
