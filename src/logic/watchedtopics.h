#pragma once
// Rules shared by the 履歴 section and the history panel: the order of the
// watched topics and when the new-comment check leaves a topic out.
#include <QDateTime>
#include <QList>
#include <QString>
#include <nlohmann/json_fwd.hpp>

using Json = nlohmann::ordered_json;

namespace watchedtopics {

// Topics posted longer ago than this are not asked about.
inline constexpr int checkSkipDays = 31;

// Newest "watchedAt" first; a missing or unreadable time counts as the
// earliest, and equal times keep their order.
QList<Json> sortedNewestFirst(QList<Json> topics);

// The posting text read as a time lies more than checkSkipDays whole days
// before `now`. Only a text that reads as a full date and time can be old.
bool isTooOldToCheck(const QString &postedAt, const QDateTime &now);

// 「title」に新着 (old → new)
QString newCommentsMessage(const QString &title, qint64 oldCount, qint64 newCount);
// チェック中: i / N 件
QString progressText(int position, int count);
QString startText(); // 更新チェックを開始します...

} // namespace watchedtopics
