/*
 * Turns Row values into ordered JSON by visiting each SqlValue: numbers keep their integer or real
 * kind, texts go through UTF-8, and blobs become Base64 strings. rowToJson writes one key per
 * column, in the row's column order.
 */
#include "core/row_json.h"

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

struct ToJson {
    Json operator()(std::nullptr_t) const { return nullptr; }
    Json operator()(qint64 value) const { return value; }
    Json operator()(double value) const { return value; }
    Json operator()(const QString& value) const { return toStdString(value); }
    Json operator()(const QByteArray& value) const { return value.toBase64().toStdString(); }
};

}  // namespace

Json rowToJson(const Row& row)
{
    Json object = Json::object();
    for (qsizetype i = 0; i < row.size(); ++i)
        object[toStdString(row.columns().at(i))] = sqlValueJson(row.valueAt(i));
    return object;
}

Json sqlValueJson(const SqlValue& value)
{
    return std::visit(ToJson{}, value);
}

}  // namespace tessaly
