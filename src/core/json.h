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
std::optional<qint64> optInt(const Json &object, const char *key);
std::optional<QString> optString(const Json &object, const char *key);
std::optional<bool> optBool(const Json &object, const char *key);
std::optional<QList<int>> optIntList(const Json &object, const char *key);

// Required forms: absent or null raises TypeError as well.
qint64 reqInt(const Json &object, const char *key);
QString reqString(const Json &object, const char *key);

void requireObject(const Json &value, const char *what);

Json fromIntList(const QList<int> &list);
Json fromOptString(const std::optional<QString> &s);

} // namespace json
