#pragma once
// Strict JSON helpers. Include only in .cpp files: nlohmann is slow to compile.
#include <QByteArray>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// Insertion-ordered everywhere: bodies are handed on "as received" and some
// outputs (toJson, export, request bodies) have a fixed key order.
using Json = nlohmann::ordered_json;

namespace json {

QString toQString(const std::string &s);
inline std::string toStd(const QString &s) { return s.toStdString(); }

// Parses text as JSON; malformed text raises FormatError.
Json parse(const QByteArray &utf8);
Json parse(const QString &text);
QByteArray dump(const Json &value); // compact, UTF-8

// The object's member, or nullptr when absent or null.
const Json *member(const Json &object, const char *key);

// Strict readers: absent or null gives nullopt; any other type than the one
// asked for raises TypeError naming the key. 5.0 and "5" are not integers.
// An integer outside [min, max] raises FormatError naming the key, so that a
// count of 3000000000 or -1 fails its record instead of wrapping.
std::optional<qint64> optInt(const Json &object, const char *key);
std::optional<qint64> optInt(const Json &object, const char *key, qint64 min, qint64 max);
// The common ranges: counts and comment numbers are non-negative and fit an int.
std::optional<int> optCount(const Json &object, const char *key);
std::optional<QString> optString(const Json &object, const char *key);
std::optional<bool> optBool(const Json &object, const char *key);
std::optional<QList<int>> optIntList(const Json &object, const char *key); // elements within int


// Required forms: absent or null raises TypeError as well.
qint64 reqInt(const Json &object, const char *key);
int reqCount(const Json &object, const char *key);
QString reqString(const Json &object, const char *key);

// The integer value itself, range-checked as above; `key` names it in the error.
qint64 intIn(const Json &value, const char *key, qint64 min, qint64 max);

void requireObject(const Json &value, const char *what);

Json fromIntList(const QList<int> &list);
Json fromOptString(const std::optional<QString> &s);

} // namespace json
