#pragma once
// The storage half of api_service: what screens call to read and write the
// database, answered as JSON maps with fixed keys in a fixed order, so that
// stored data and board data look alike.
//
// Conventions:
// - A map is a Json object (nlohmann::ordered_json, keys in the listed order);
//   a list of maps is a QList<Json> of such objects.
// - Date-times in maps are local ISO text without zone, always with ".000"
//   (the database keeps whole seconds): 2025-01-31T21:05:00.000.
// - Synchronous; every function works on AppDatabase::shared() and raises
//   GeneralError (TypeError for a wrongly typed input map) on failure.
// Include core/json.h in the .cpp that uses the results.
#include "core/records.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace api_service {

// --- history
// Keys: "id", "title", "comments", "posted_at" (text or null), "thumb" (text
// or null), "watchedAt". Newest first, at most 50.
QList<Json> getWatchedTopics();
QList<qint64> getWatchedTopicIds(); // same rows, same order
// Records the topic as viewed now and raises historyUpdateNotifier().
void addWatchedTopic(qint64 id, const QString &title, qint64 commentCount, const std::optional<QString> &postedAt);
// Drops the topic from the history (its row and comments stay) and raises
// historyUpdateNotifier().
void removeWatchedTopicId(qint64 id);
// topics: a JSON array of topic objects. Elements with a title become full
// rows (insert or update, history kept); elements without one only update
// the count (and posting time / thumbnail when non-null) of an existing row.
// This is the same write the board client does after fetching a topic list.
void updateWatchedTopicsComments(const Json &topics);

// --- topics
// Keys: "total", "posted_at", "thumb"; nullopt when the topic is not stored.
std::optional<Json> getTopicMetaFromDb(qint64 id);
// The same maps for a whole list in one query, by id; ids not stored are absent.
QHash<qint64, Json> getTopicMetasFromDb(const QList<qint64> &ids);
std::optional<QDateTime> getTopicFetchedAt(qint64 id);

// --- comments
// A topic counts as stored when it has a comment that is not a clip: clips
// alone (left by deleteTopicComments, or clipped from a topic never read)
// answer false / an empty list, so the topic's page is fetched again.
bool hasCachedCommentsInDb(qint64 id);
// The ids among `ids` that hasCachedCommentsInDb answers true for, in one query.
QSet<qint64> cachedTopicIdsInDb(const QList<qint64> &ids);
// Keys: "no", "body", "name", "posted_at", "plus", "minus", "image_url",
// "original_image_url", "anchors", "reverse_anchors"; by number ascending,
// clipped comments included. Comment::fromJson decodes them.
QList<Json> getCommentsFromDb(qint64 id);
// The same comments as getCommentsFromDb, already decoded as Comment::fromJson
// would decode its maps (equal records, same order, same errors), without
// building the maps: what opening a stored topic uses.
QList<Comment> getCommentRecordsFromDb(qint64 id);
// Deletes the topic's unclipped comments so they are fetched again; clipped
// ones stay with their memos and labels, and so does the topic row.
void deleteTopicComments(qint64 id);

// --- clips
struct ClippedCommentInput {
    qint64 topicId = 0;
    QString topicTitle{};
    qint64 no = 0;
    QString body{};
    std::optional<QString> name{};     // none: stored as null ("匿名" when shown)
    std::optional<QString> postedAt{}; // none: stored as null
    int plus = 0;
    int minus = 0;
    std::optional<QString> imageUrl{};
    std::optional<QString> originalImageUrl{};
    QList<qint64> anchors{};
    QList<qint64> reverseAnchors{};
    qint64 labelId = 0;
};

// Keys: "topicId", "topicTitle", "no", "body", "posted_at", "name", "plus",
// "minus", "anchors", "reverse_anchors", "image_url", "original_image_url",
// "clipDate" (or null), "labelId", "memo" (or null). Newest clip first.
QList<Json> getClippedComments();
// The clipped comments of one topic: number → label id.
QHash<qint64, qint64> getClippedLabelsForTopic(qint64 topicId);
// Clips now under the label, creating the topic row if there is none (with
// the comment's posting time; not added to the history). Clipping again
// keeps the memo, takes the new label and time.
void addClippedComment(const ClippedCommentInput &clip);
void addClippedComment(qint64 topicId, const QString &topicTitle, const Comment &comment, qint64 labelId);
// Un-clips; memo and label stay in the row for a later re-clip.
void removeClippedComment(qint64 topicId, qint64 no);
void updateClippedCommentMemo(qint64 topicId, qint64 no, const QString &memo);

// Several clips at once, each as (topic id, comment number); each call is
// one batch, so a failure changes none of them.
using ClipKeyPair = std::pair<qint64, qint64>;
void moveClippedComments(const QList<ClipKeyPair> &keys, qint64 labelId);
void removeClippedComments(const QList<ClipKeyPair> &keys);
// A clip as it was before it was removed, to be put back.
struct RemovedClip {
    ClippedCommentInput clip{}; // its label is clip.labelId
    std::optional<QDateTime> clippedAt{};
    std::optional<QString> memo{};
};
// Clips them again exactly as they were: label, memo and clip time. A row
// the store dropped meanwhile (its topic's comments removed) is written anew
// from the clip, with its topic row when that is gone too.
void restoreClippedComments(const QList<RemovedClip> &clips);
// clip: a map with the getClippedComments keys; "topicId" and "no" are
// required integers. The clip time becomes now; a non-null "memo" is restored.
// A null or absent "name" or "posted_at" stays null, so that a backup brings
// an anonymous clip back as it was.
void importClipDirectly(const Json &clip);

// --- labels
// Keys: "id", "name", "createdAt". Ascending id, led by the unstored
// "no label" entry (id 0, empty name, created now).
QList<Json> getClipLabels();
void addClipLabel(const QString &name);
void updateClipLabel(qint64 id, const QString &name); // id 0: nothing
void deleteClipLabel(qint64 id);                       // id 0: nothing; its clips move to 0
// The id of the "📝マイコメント" label, created when missing.
qint64 getOrCreateMyCommentLabel();

// Local ISO text with ".000" as used in the maps above.
QString isoLocalText(const QDateTime &dateTime);

} // namespace api_service
