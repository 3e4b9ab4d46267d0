#include "storage/dbconverters.h"

#include "core/errors.h"

#include <limits>

namespace IntListConverter {

QString toSql(const QList<qint64> &list)
{
    QString out;
    out.reserve(2 + list.size() * 6);
    out += QLatin1Char('[');
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        out += QString::number(list[i]);
    }
    out += QLatin1Char(']');
    return out;
}

namespace {

[[noreturn]] void invalid(const QString &text)
{
    throw FormatError(QStringLiteral("Not a JSON array of integers: ") + text);
}

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

} // namespace

// A small strict reader instead of a full JSON parse: comment lists are read
// by the thousand when a long topic opens. It accepts exactly the JSON
// arrays of integers (no fractions, no exponents, no leading zeros).
QList<qint64> fromSql(const QString &text)
{
    QList<qint64> out;
    const QChar *p = text.constData();
    const QChar *end = p + text.size();
    auto skip = [&] {
        while (p < end && isSpace(*p))
            ++p;
    };
    skip();
    if (p == end || *p != QLatin1Char('['))
        invalid(text);
    ++p;
    skip();
    if (p < end && *p == QLatin1Char(']')) {
        ++p;
        skip();
        if (p != end)
            invalid(text);
        return out;
    }
    for (;;) {
        skip();
        bool negative = false;
        if (p < end && *p == QLatin1Char('-')) {
            negative = true;
            ++p;
        }
        if (p == end || !p->isDigit() || p->unicode() > '9')
            invalid(text);
        if (*p == QLatin1Char('0') && p + 1 < end && p[1].unicode() >= '0' && p[1].unicode() <= '9')
            invalid(text);
        // Magnitudes up to 2^63, the most negative value's; checked before
        // each step so that nothing wraps.
        constexpr quint64 limit = quint64(std::numeric_limits<qint64>::max()) + 1;
        quint64 magnitude = 0;
        while (p < end && p->unicode() >= '0' && p->unicode() <= '9') {
            const unsigned digit = p->unicode() - '0';
            if (magnitude > (limit - digit) / 10)
                invalid(text);
            magnitude = magnitude * 10 + digit;
            ++p;
        }
        if (!negative && magnitude == limit)
            invalid(text);
        out.append(negative ? qint64(0 - magnitude) : qint64(magnitude));
        skip();
        if (p == end)
            invalid(text);
        if (*p == QLatin1Char(',')) {
            ++p;
            continue;
        }
        if (*p != QLatin1Char(']'))
            invalid(text); // also rejects fractions and exponents
        ++p;
        skip();
        if (p != end)
            invalid(text);
        return out;
    }
}

} // namespace IntListConverter

namespace DateTimeConverter {

qint64 toSql(const QDateTime &dateTime)
{
    // Floor, so 10:00:00.900 is the second 10:00:00 also before 1970.
    const qint64 ms = dateTime.toMSecsSinceEpoch();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

// In UTC: a local time costs a time-zone look-up (a check of the zone file)
// per value, and a list of clips reads thousands of them.
QDateTime fromSql(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC); }

} // namespace DateTimeConverter
