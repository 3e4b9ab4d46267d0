/*
 * Strict reading and writing of insertion-ordered nlohmann JSON. parse turns any library failure
 * into FormatError, and member treats a missing key, a null value and a non-object input alike as
 * absent. Each opt reader starts from member, then checks the type (TypeError) and, for integers,
 * the range through intIn (FormatError); each req reader wraps its opt reader and also raises
 * TypeError when the value is absent. anchorList is the lenient case: it drops negative or
 * oversized entries with a debug line instead of failing. fromIntList and fromOptString build JSON
 * for output.
 */
#include "core/json.h"

#include "core/anchorlist.h"
#include "core/errors.h"

#include <QLoggingCategory>

#include <limits>

namespace json {

// The explicit length keeps any NUL bytes inside the string instead of ending the text at the
// first one.
QString toQString(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

Json parse(const QByteArray &utf8)
{
    try {
        // Any parse failure the library raises is rethrown as FormatError carrying the library's
        // message.
        return Json::parse(utf8.constBegin(), utf8.constEnd());
    } catch (const nlohmann::json::exception &e) {
        throw FormatError(QString::fromUtf8(e.what()));
    }
}

Json parse(const QString &text) { return parse(text.toUtf8()); }

QByteArray dump(const Json &value)
{
    // Compact output (indent -1), non-ASCII kept as UTF-8 rather than escaped, and invalid UTF-8
    // in strings replaced instead of making dump throw.
    const std::string s = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

static QString typeName(const Json &v) { return QString::fromLatin1(v.type_name()); }

// Returns the error so callers write `throw wrongType(...)`; e.g. text under "hits" gives: "hits"
// must be an integer, got string.
static TypeError wrongType(const char *key, const char *expected, const Json &v)
{
    return TypeError(QStringLiteral("\"%1\" must be %2, got %3")
                         .arg(QString::fromUtf8(key), QString::fromLatin1(expected), typeName(v)));
}

// A non-object yields nullptr rather than an error, so every opt reader reports it as absent
// (nullopt).
const Json *member(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// Example: optVoteCount on 3000000000 has max 2147483647, so `above` is true and the message reads
// "x" is out of range (0 to 2147483647): 3000000000.
qint64 intIn(const Json &value, const char *key, qint64 min, qint64 max)
{
    if (!value.is_number_integer())
        throw wrongType(key, "an integer", value);
    // Unsigned values past the signed range would wrap in get<qint64>().
    const bool above = value.is_number_unsigned() ? value.get<quint64>() > quint64(max) : value.get<qint64>() > max;
    const bool below = !value.is_number_unsigned() && value.get<qint64>() < min;
    if (above || below)
        throw FormatError(QStringLiteral("\"%1\" is out of range (%2 to %3): %4")
                              .arg(QString::fromUtf8(key))
                              .arg(min)
                              .arg(max)
                              .arg(QString::fromStdString(value.dump())));
    // Reached only when the value lies within [min, max], which is inside the signed range, so
    // this read is exact.
    return value.get<qint64>();
}

std::optional<qint64> optInt(const Json &object, const char *key)
{
    // The full signed range, so only the type is checked; an unsigned value past it still raises
    // FormatError.
    return optInt(object, key, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

std::optional<qint64> optInt(const Json &object, const char *key, qint64 min, qint64 max)
{
    const Json *v = member(object, key);
    if (!v)
        return std::nullopt;
    return intIn(*v, key, min, max);
}

std::optional<qint64> optCount(const Json &object, const char *key)
{
    // A count of -1 raises FormatError instead of being accepted.
    return optInt(object, key, 0, std::numeric_limits<qint64>::max());
}

std::optional<int> optVoteCount(const Json &object, const char *key)
{
    const auto v = optInt(object, key, 0, std::numeric_limits<int>::max());
    // The narrowing to int is exact, because optInt already bounded the value by int's maximum.
    return v ? std::optional<int>(int(*v)) : std::nullopt;
}

std::optional<QString> optString(const Json &object, const char *key)
{
    const Json *v = member(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        throw wrongType(key, "a string", *v);
    // get_ref reads the stored std::string in place before the one UTF-8 conversion.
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

std::optional<QList<qint64>> optIntList(const Json &object, const char *key)
{
    const Json *v = member(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_array())
        throw wrongType(key, "an array of integers", *v);
    QList<qint64> out;
    out.reserve(qsizetype(v->size()));
    for (const Json &e : *v) {
        if (!e.is_number_integer())
            throw wrongType(key, "an array of integers", *v);
        // Each element gets the full signed range, so an element past it fails the whole list
        // rather than wrapping.
        out.append(intIn(e, key, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()));
    }
    return out;
}

// The shape is strict (an array of integers or TypeError), but values outside [0, qint64 max] are
// dropped, not fatal: [3, -1, 5] gives [3, 5].
QList<qint64> anchorList(const Json &value, const char *key)
{
    if (!value.is_array())
        throw wrongType(key, "an array of integers", value);
    QList<qint64> out;
    out.reserve(qsizetype(value.size()));
    for (const Json &e : value) {
        if (!e.is_number_integer())
            throw wrongType(key, "an array of integers", value);
        const bool fits = e.is_number_unsigned() ? e.get<quint64>() <= quint64(std::numeric_limits<qint64>::max())
                                                 : e.get<qint64>() >= 0;
        if (fits) {
            out.append(e.get<qint64>());
        } else {
            // A function-local static, so the category is created on the first dropped value only;
            // the line appears only when debug output of "lumie.api" is on.
            static const QLoggingCategory lcRecords("lumie.api");
            qCDebug(lcRecords).noquote() << QStringLiteral("⚠️ \"%1\" names no comment: %2, dropped")
                                                .arg(QString::fromUtf8(key), QString::fromStdString(e.dump()));
        }
    }
    return out;
}

std::optional<QList<qint64>> optAnchorList(const Json &object, const char *key)
{
    const Json *v = member(object, key);
    if (!v)
        return std::nullopt;
    return anchorList(*v, key);
}

// Absent or null raises TypeError, e.g. "id" is required.
qint64 reqInt(const Json &object, const char *key)
{
    const auto v = optInt(object, key);
    if (!v)
        throw TypeError(QStringLiteral("\"%1\" is required").arg(QString::fromUtf8(key)));
    return *v;
}

qint64 reqCount(const Json &object, const char *key)
{
    const auto v = optCount(object, key);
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
    // Example message: rule must be a JSON object, got array.
    if (!value.is_object())
        throw TypeError(QStringLiteral("%1 must be a JSON object, got %2").arg(QString::fromUtf8(what), typeName(value)));
}

Json fromIntList(const QList<qint64> &list)
{
    Json a = Json::array();
    for (qint64 n : list)
        a.push_back(n);
    return a;
}

// An absent string is written as JSON null, so the key still appears in the output.
Json fromOptString(const std::optional<QString> &s) { return s ? Json(s->toStdString()) : Json(nullptr); }

} // namespace json
