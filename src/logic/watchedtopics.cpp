/*
 * Orders watched topics by their parsed "watchedAt" time, decides when the new-comment check skips
 * a topic, and builds the check's fixed texts.
 */
#include "logic/watchedtopics.h"

#include "core/json.h"
#include "core/postedat.h"

#include <algorithm>

namespace watchedtopics {

namespace {
QDateTime watchedAt(const Json &topic)
{
    if (!topic.is_object())
        return {};
    const auto it = topic.find("watchedAt");
    if (it == topic.end() || !it->is_string())
        return {};
    // Only ISO 8601 text with milliseconds parses; anything else gives an invalid time, which
    // sorts last.
    return QDateTime::fromString(json::toQString(it->get<std::string>()), Qt::ISODateWithMs);
}
} // namespace

QList<Json> sortedNewestFirst(QList<Json> topics)
{
    // Each time is parsed once, not at every comparison.
    QList<std::pair<QDateTime, Json>> keyed;
    keyed.reserve(topics.size());
    for (Json &t : topics)
        keyed.append({watchedAt(t), std::move(t)});
    // A stable sort keeps topics with equal times, including all invalid ones, in their given
    // order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        // An invalid time sorts last (earliest).
        if (a.first.isValid() != b.first.isValid())
            return a.first.isValid();
        return a.first > b.first;
    });
    QList<Json> out;
    out.reserve(keyed.size());
    for (auto &k : keyed)
        out.append(std::move(k.second));
    return out;
}

bool isTooOldToCheck(const QString &postedAt, const QDateTime &now)
{
    const std::optional<QDateTime> posted = parsePomeloPostedAt(postedAt, now);
    // A text that does not parse is never too old, so the topic is still checked.
    if (!posted)
        return false;
    // Whole days: a topic 31 days and some hours old is not yet skipped.
    return posted->secsTo(now) / 86400 > checkSkipDays;
}

QString newCommentsMessage(const QString &title, qint64 oldCount, qint64 newCount)
{
    return QStringLiteral("「") + title + QStringLiteral("」に新着 (") + QString::number(oldCount)
        + QStringLiteral(" → ") + QString::number(newCount) + QStringLiteral(")");
}

QString progressText(int position, int count)
{
    return QStringLiteral("チェック中: ") + QString::number(position) + QStringLiteral(" / ") + QString::number(count)
        + QStringLiteral(" 件");
}

QString startText() { return QStringLiteral("更新チェックを開始します..."); }

} // namespace watchedtopics
