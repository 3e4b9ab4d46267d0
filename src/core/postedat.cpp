/*
 * Turns the board's posting-time text into a moment, and turns a stored relative text back into
 * what to show. resolvePostedAt sends texts containing 前 through relativeSeconds and counts back
 * from the fetch time; it passes every other text to parsePomeloPostedAt. postedAtForDisplay uses
 * the same relativeSeconds to retell a relative text against the present. The only state is the
 * two compiled patterns held in function-local statics.
 */
#include "core/postedat.h"

#include <QRegularExpression>

std::optional<QDateTime> parsePomeloPostedAt(const QString &raw, const QDateTime &now)
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text.contains(QStringLiteral("前")))
        return now;
    // The pattern is anchored only at the start, so anything between the day and the hour, such as
    // a weekday in brackets, is skipped by the lazy .*?, and anything after the minutes is
    // ignored.
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d{4})/(\d{1,2})/(\d{1,2}).*?(\d{1,2}):(\d{2}))"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return now;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt());
    // A date the calendar does not have is as unreadable as any other text.
    if (!date.isValid() || !time.isValid())
        return now;
    return QDateTime(date, time, Qt::LocalTime);
}

namespace {

// The amount of a relative text in seconds, or nothing when it is not one
// this reader knows.
std::optional<qint64> relativeSeconds(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d+)\s*(秒|分|時間|日|週間|か月|ヶ月|ヵ月|カ月|年)前$)"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 n = m.captured(1).toLongLong(&ok);
    // The cap keeps n * seconds far from overflow: even 100000 years is about 3.15e12 seconds. A
    // digit run too long for qint64 fails toLongLong and is rejected too.
    if (!ok || n > 100000)
        return std::nullopt;
    const QString unit = m.captured(2);
    // For example, "2時間前" gives 2 * 3600 = 7200. The four month spellings all reach the last
    // branch as 30 days, and 秒 keeps the starting 1.
    qint64 seconds = 1;
    if (unit == QStringLiteral("分"))
        seconds = 60;
    else if (unit == QStringLiteral("時間"))
        seconds = 3600;
    else if (unit == QStringLiteral("日"))
        seconds = 86400;
    else if (unit == QStringLiteral("週間"))
        seconds = 7 * 86400;
    else if (unit == QStringLiteral("年"))
        seconds = 365 * 86400;
    else if (unit != QStringLiteral("秒"))
        seconds = 30 * 86400; // months
    return n * seconds;
}

} // namespace

std::optional<QDateTime> resolvePostedAt(const QString &raw, const QDateTime &fetchedAt)
{
    const QString text = raw.trimmed();
    if (text.contains(QStringLiteral("前"))) {
        if (const std::optional<qint64> ago = relativeSeconds(text))
            return fetchedAt.addSecs(-*ago);
        // A text with 前 that the pattern rejects, for instance one with extra words or a number
        // over the cap, falls back to the fetch moment instead of being read as a date.
        return fetchedAt;
    }
    return parsePomeloPostedAt(text, fetchedAt);
}

QString postedAtForDisplay(const QString &text, const std::optional<QDateTime> &fetchedAt, const QDateTime &now)
{
    const QString trimmed = text.trimmed();
    if (!fetchedAt || !fetchedAt->isValid() || !relativeSeconds(trimmed))
        return text;
    const QDateTime posted = fetchedAt->addSecs(-*relativeSeconds(trimmed));
    // A clock set back can put the post after now; the clamp to 0 then shows "1分前". For example,
    // 90 seconds gives 90 / 60 = 1, and 30 seconds gives 0, which is raised to 1.
    const qint64 ago = std::max<qint64>(0, posted.secsTo(now));
    if (ago < 3600)
        return QString::number(std::max<qint64>(1, ago / 60)) + QStringLiteral("分前");
    if (ago < 86400)
        return QString::number(ago / 3600) + QStringLiteral("時間前");
    return posted.toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}
