#pragma once
// What a topic tile shows, derived from its topic map and what the machine
// holds of the topic. Pure rules, no widgets.
#include <QDateTime>
#include <QString>
#include <optional>
#include <nlohmann/json_fwd.hpp>

using Json = nlohmann::ordered_json;

struct TopicTileDisplayData {
    QString countText; // shown after "コメント: "
    bool hasUnread = false;
    bool isOld = false;
    bool operator==(const TopicTileDisplayData &) const = default;
};

// The tile's fill: none for an uncached topic; light grey for a cached old
// one; a blue tint for a cached recent one.
enum class TopicTileBackground { None, CachedOld, Cached };

namespace topictile {

inline constexpr int oldAfterDays = 31;
// The reading position names the comment at the top of the screen; the few
// below it were on screen too, so they count as read.
inline constexpr int readAhead = 6;

// "comments" as an integer, or its text form parsed; 0 when neither works.
qint64 commentCount(const Json &topic);
// "id" when it is an integer, else 0.
qint64 topicId(const Json &topic);
// "title" with line breaks and tabs folded to spaces, or "タイトル不明" when
// missing or blank.
QString title(const Json &topic);
// "posted_at" (empty when missing or not a text) with seconds trimmed.
QString postedText(const Json &topic);
// "thumb" when it is a text, else empty.
QString thumb(const Json &topic);

// Every hh:mm:ss shortened to hh:mm.
QString trimSeconds(const QString &posted);
// At least 31 whole days between local midnight of the text's leading
// year/month/day date and now. No such date (or an impossible one): not old.
bool isOld(const QString &posted, const QDateTime &now);

// The leading year/month/day date of a posting-time text, when it has a real one.
std::optional<QDate> postedDay(const QString &posted);
// isOld for a text whose date postedDay read (nothing: not old).
bool isOldDay(const std::optional<QDate> &day, const QDateTime &now);

TopicTileDisplayData calculateDisplayData(bool isCached, qint64 savedNo, qint64 commentCount, const QString &posted,
                                          const QDateTime &now);
// The same with the posting text's date already read.
TopicTileDisplayData calculateDisplayData(bool isCached, qint64 savedNo, qint64 commentCount, const QString &posted,
                                          const std::optional<QDate> &day, const QDateTime &now);
TopicTileBackground background(bool isCached, bool isOld);
// The line under the title: "コメント: " and the count text.
QString countLine(const TopicTileDisplayData &data);
// Extra-bold only for a recent topic with comments left to read.
bool titleIsBold(const TopicTileDisplayData &data);
bool showsRemove(bool isCached, bool alwaysShowRemove);

} // namespace topictile
