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
// count of -1 or one past what the store keeps fails its record instead of wrapping.
std::optional<qint64> optInt(const Json &object, const char *key);
std::optional<qint64> optInt(const Json &object, const char *key, qint64 min, qint64 max);
// The common ranges: comment numbers and counts (comments, totals) are
// non-negative and 64-bit, as the store keeps them; vote counts fit an int.
std::optional<qint64> optCount(const Json &object, const char *key);
std::optional<int> optVoteCount(const Json &object, const char *key);
std::optional<QString> optString(const Json &object, const char *key);
std::optional<bool> optBool(const Json &object, const char *key);
std::optional<QList<qint64>> optIntList(const Json &object, const char *key);


// Required forms: absent or null raises TypeError as well.
qint64 reqInt(const Json &object, const char *key);
qint64 reqCount(const Json &object, const char *key);
QString reqString(const Json &object, const char *key);

// The integer value itself, range-checked as above; `key` names it in the error.
qint64 intIn(const Json &value, const char *key, qint64 min, qint64 max);

void requireObject(const Json &value, const char *what);

Json fromIntList(const QList<qint64> &list);
Json fromOptString(const std::optional<QString> &s);

} // namespace json
