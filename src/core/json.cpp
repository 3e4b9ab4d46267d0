#include "core/json.h"

#include "core/errors.h"

namespace json {

QString toQString(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

Json parse(const QByteArray &utf8)
{
    try {
        return Json::parse(utf8.constBegin(), utf8.constEnd());
    } catch (const nlohmann::json::exception &e) {
        throw FormatError(QString::fromUtf8(e.what()));
    }
}

Json parse(const QString &text) { return parse(text.toUtf8()); }

QByteArray dump(const Json &value)
{
    const std::string s = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

static QString typeName(const Json &v) { return QString::fromLatin1(v.type_name()); }

static TypeError wrongType(const char *key, const char *expected, const Json &v)
{
    return TypeError(QStringLiteral("\"%1\" must be %2, got %3")
                         .arg(QString::fromUtf8(key), QString::fromLatin1(expected), typeName(v)));
}

const Json *member(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::optional<qint64> optInt(const Json &object, const char *key)
{
    const Json *v = member(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number_integer())
        throw wrongType(key, "an integer", *v);
    return v->get<qint64>();
}

std::optional<QString> optString(const Json &object, const char *key)
{
    const Json *v = member(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        throw wrongType(key, "a string", *v);
    return toQString(v->get_ref<const std::string &>());
}

std::optional<bool> optBool(const Json &object, const char *key)
{
    const Json *v = member(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        throw wrongType(key, "a boolean", *v);
    return v->get<bool>();
}

std::optional<QList<int>> optIntList(const Json &object, const char *key)
{
    const Json *v = member(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_array())
        throw wrongType(key, "an array of integers", *v);
    QList<int> out;
    out.reserve(qsizetype(v->size()));
    for (const Json &e : *v) {
        if (!e.is_number_integer())
            throw wrongType(key, "an array of integers", *v);
        out.append(e.get<int>());
    }
    return out;
}

qint64 reqInt(const Json &object, const char *key)
{
    const auto v = optInt(object, key);
    if (!v)
        throw TypeError(QStringLiteral("\"%1\" is required").arg(QString::fromUtf8(key)));
    return *v;
}

QString reqString(const Json &object, const char *key)
{
    const auto v = optString(object, key);
    if (!v)
        throw TypeError(QStringLiteral("\"%1\" is required").arg(QString::fromUtf8(key)));
    return *v;
}

void requireObject(const Json &value, const char *what)
{
    if (!value.is_object())
        throw TypeError(QStringLiteral("%1 must be a JSON object, got %2").arg(QString::fromUtf8(what), typeName(value)));
}

Json fromIntList(const QList<int> &list)
{
    Json a = Json::array();
    for (int n : list)
        a.push_back(n);
    return a;
}

Json fromOptString(const std::optional<QString> &s) { return s ? Json(s->toStdString()) : Json(nullptr); }

} // namespace json
