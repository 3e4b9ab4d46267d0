#pragma once
// Column encodings: integer lists as compact JSON arrays in TEXT columns,
// date-times as whole seconds since the epoch in INTEGER columns.
#include <QDateTime>
#include <QList>
#include <QString>

namespace IntListConverter {
// [12,15] without spaces; the empty list is [].
QString toSql(const QList<qint64> &list);
// Accepts any JSON array whose elements are all 64-bit integers (whitespace
// allowed); anything else raises FormatError.
QList<qint64> fromSql(const QString &text);
} // namespace IntListConverter

namespace DateTimeConverter {
// Fractions of a second are dropped.
qint64 toSql(const QDateTime &dateTime);
// The instant, in UTC: compare it, or show it through toLocalTime().
QDateTime fromSql(qint64 seconds);
} // namespace DateTimeConverter
