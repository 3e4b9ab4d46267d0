#include "logic/topictiledata.h"

#include "core/json.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace topictile {

qint64 commentCount(const Json &topic)
{
    if (!topic.is_object())
        return 0;
    const auto it = topic.find("comments");
    if (it == topic.end() || it->is_null())
        return 0;
    qint64 value = 0;
    if (it->is_number_unsigned()) {
        value = qint64(std::min<quint64>(it->get<quint64>(), quint64(std::numeric_limits<qint64>::max())));
    } else if (it->is_number_integer()) {
        value = it->get<qint64>();
    } else {
        // The text form: a string as it stands, anything else as JSON text
        // (so 57.0 reads "57.0" and is no count).
        const QString text = it->is_string() ? json::toQString(it->get<std::string>()) : json::toQString(it->dump());
        bool ok = false;
        value = text.trimmed().toLongLong(&ok);
        if (!ok)
            return 0;
    }
    return value;
}

qint64 topicId(const Json &topic)
{
    if (!topic.is_object())
        return 0;
    const auto it = topic.find("id");
    return it != topic.end() && it->is_number_integer() ? it->get<qint64>() : 0;
}

static QString textMember(const Json &topic, const char *key)
{
    if (!topic.is_object())
        return {};
    const auto it = topic.find(key);
    return it != topic.end() && it->is_string() ? json::toQString(it->get<std::string>()) : QString();
}

QString title(const Json &topic)
{
    QString t = textMember(topic, "title");
    // A title is one line: a line break or tab the board let through would
    // end the row's text there, with nothing to say more was cut.
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|[\\r\\n\\t\\x{2028}\\x{2029}\\x{0B}\\x{0C}]"));
    t.replace(breaks, QStringLiteral(" "));
    return t.trimmed().isEmpty() ? QStringLiteral("タイトル不明") : t;
}

QString postedText(const Json &topic)
{
    return trimSeconds(textMember(topic, "posted_at"));
}

QString thumb(const Json &topic)
{
    return textMember(topic, "thumb");
}

QString trimSeconds(const QString &posted)
{
    static const QRegularExpression seconds(QStringLiteral("(\\d{1,2}:\\d{2}):\\d{2}"));
    QString out = posted;
    return out.replace(seconds, QStringLiteral("\\1"));
}

std::optional<QDate> postedDay(const QString &posted)
{
    static const QRegularExpression date(QStringLiteral("^(\\d{4})/(\\d{1,2})/(\\d{1,2})"));
    const auto m = date.match(posted);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!day.isValid())
        return std::nullopt;
    return day;
}

bool isOld(const QString &posted, const QDateTime &now) { return isOldDay(postedDay(posted), now); }

bool isOldDay(const std::optional<QDate> &posted, const QDateTime &now)
{
    if (!posted)
        return false;
    const QDate day = *posted;
    // Read on the wall clock first: it differs from the time that passed only
    // by what a daylight-saving change moves (an hour, at most two), so only a
    // time that close to the limit needs the exact instants, each of which
    // costs a time-zone look-up. Lists ask this for every row at every layout.
    constexpr qint64 msPerDay = 24LL * 3600 * 1000;
    constexpr qint64 margin = 3LL * 3600 * 1000;
    const qint64 limit = qint64(oldAfterDays) * msPerDay;
    const qint64 wall = day.daysTo(now.date()) * msPerDay + now.time().msecsSinceStartOfDay();
    if (wall >= limit + margin)
        return true;
    if (wall < limit - margin)
        return false;
    const QDateTime midnight(day, QTime(0, 0), now.timeSpec());
    const qint64 ms = midnight.msecsTo(now);
    return ms >= 0 && ms / msPerDay >= oldAfterDays;
}

TopicTileDisplayData calculateDisplayData(bool isCached, qint64 savedNo, qint64 commentCount, const QString &posted,
                                          const QDateTime &now)
{
    return calculateDisplayData(isCached, savedNo, commentCount, posted, postedDay(posted), now);
}

TopicTileDisplayData calculateDisplayData(bool isCached, qint64 savedNo, qint64 commentCount, const QString &posted,
                                          const std::optional<QDate> &day, const QDateTime &now)
{
    TopicTileDisplayData d;
    d.isOld = isOldDay(day, now);
    if (!isCached) {
        d.countText = QString::number(commentCount) + QLatin1Char(' ') + posted;
        return d;
    }
    qint64 read = savedNo;
    if (read > 0 && commentCount > 0)
        read = qMax<qint64>(0, qMin<qint64>(savedNo + readAhead, commentCount));
    d.countText = (read < 1 ? QStringLiteral("0") : QString::number(read)) + QLatin1Char('/')
                  + QString::number(commentCount) + QLatin1Char(' ') + posted;
    d.hasUnread = read < commentCount;
    return d;
}

TopicTileBackground background(bool isCached, bool isOld)
{
    if (!isCached)
        return TopicTileBackground::None;
    return isOld ? TopicTileBackground::CachedOld : TopicTileBackground::Cached;
}

QString countLine(const TopicTileDisplayData &data) { return QStringLiteral("コメント: ") + data.countText; }

bool titleIsBold(const TopicTileDisplayData &data)
{
    return data.hasUnread && !data.isOld;
}

bool showsRemove(bool isCached, bool alwaysShowRemove)
{
    return isCached || alwaysShowRemove;
}

} // namespace topictile
