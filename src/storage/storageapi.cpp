/*
 * Turns the AppDatabase into the calls the rest of the program uses for watch history, topic
 * metadata, stored comment pages, clips and clip labels, mostly answering JSON objects with fixed
 * key names. Every call reaches the database through db(): the connection a ScopedDatabase set for
 * the current thread, else the shared one. Multi-row writes run inside one AppDatabase
 * transaction, and JSON input is decoded in full before anything is written. Adding or removing a
 * watched topic raises historyUpdateNotifier.
 */
#include "storage/storageapi.h"
#include "storage/importedclip.h"

#include "core/errors.h"
#include "core/json.h"
#include "storage/appdatabase.h"
#include "storage/notifiers.h"

#include <QLoggingCategory>
#include <limits>

namespace {

Q_LOGGING_CATEGORY(lcStorage, "lumie.db")

const QString myCommentLabelName = QStringLiteral("📝マイコメント");

// A worker thread's own connection, set by ScopedDatabase; else the shared one.
thread_local AppDatabase *threadDatabase = nullptr;

// threadDatabase is per thread, so a ScopedDatabase on a worker thread never redirects calls made
// on another thread.
AppDatabase &db() { return threadDatabase ? *threadDatabase : AppDatabase::shared(); }

Json text(const QString &s) { return json::toStd(s); }
Json optText(const std::optional<QString> &s) { return json::fromOptString(s); }
// A missing time becomes JSON null; a present one becomes local ISO text in whole seconds.
Json optIso(const std::optional<QDateTime> &d) { return d ? Json(json::toStd(api_service::isoLocalText(*d))) : Json(); }

Json commentMap(const CommentEntry &c)
{
    // Opening a stored topic builds thousands of these: the keys are known to
    // be distinct, so they are appended without the map's look-up, into room
    // reserved once.
    Json m = Json::object();
    auto &fields = m.get_ref<Json::object_t &>();
    // Ten matches the ten fields appended below; adding a field means raising this number or
    // paying for a reallocation.
    fields.reserve(10);
    fields.emplace_back("no", c.number);
    fields.emplace_back("body", text(c.body));
    fields.emplace_back("name", optText(c.name));
    fields.emplace_back("posted_at", optText(c.postedAt));
    fields.emplace_back("plus", c.plus);
    fields.emplace_back("minus", c.minus);
    fields.emplace_back("image_url", optText(c.imageUrl));
    fields.emplace_back("original_image_url", optText(c.originalImageUrl));
    fields.emplace_back("anchors", json::fromIntList(c.anchors));
    fields.emplace_back("reverse_anchors", json::fromIntList(c.reverseAnchors));
    return m;
}

} // namespace

namespace api_service {

// The time is converted to local time and formatted with a literal ".000", so milliseconds are
// dropped, not rounded: 12:00:00.999 gives "…T12:00:00.000". No zone offset is written.
QString isoLocalText(const QDateTime &dateTime)
{
    // Whole seconds, like everything the database gives back.
    return dateTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'.000'"));
}

// ---- history

QList<Json> getWatchedTopics()
{
    QList<Json> out;
    // One object per history row, in the order getHistory answers. "watchedAt" is null when the
    // row has no last-viewed time.
    for (const TopicEntry &t : db().getHistory()) {
        Json m = Json::object();
        m["id"] = t.id;
        m["title"] = text(t.title);
        m["comments"] = t.commentCount;
        m["posted_at"] = optText(t.postedAt);
        m["thumb"] = optText(t.thumbnail);
        m["watchedAt"] = optIso(t.lastViewedAt);
        out.append(std::move(m));
    }
    return out;
}

QList<qint64> getWatchedTopicIds()
{
    QList<qint64> out;
    // The full history rows are read only to keep their ids, in the same order as
    // getWatchedTopics.
    for (const TopicEntry &t : db().getHistory())
        out.append(t.id);
    return out;
}

void addWatchedTopic(qint64 id, const QString &title, qint64 commentCount, const std::optional<QString> &postedAt)
{
    qCDebug(lcStorage).noquote() << QStringLiteral("📝 [addWatchedTopic] id=%1, title=%2, count=%3, postedAt=%4")
                                        .arg(id)
                                        .arg(title)
                                        .arg(commentCount)
                                        .arg(postedAt.value_or(QStringLiteral("null")));
    AppDatabase &d = db();
    // The thumbnail is left out so that a stored one survives.
    d.transaction([&] {
        d.upsertTopics({TopicsCompanion{.id = id,
                                        .title = title,
                                        .commentCount = commentCount,
                                        .postedAt = Value<QString>::fromOptional(postedAt),
                                        .fetchedAt = QDateTime::currentDateTime()}});
        d.markTopicAsViewed(id, commentCount, postedAt, title);
    });
    // Raised only after the transaction call has returned, so listeners that read the history see
    // this topic.
    historyUpdateNotifier().raise();
}

void removeWatchedTopicId(qint64 id)
{
    // Only lastViewedAt is cleared; the topic row and anything stored for it stay.
    db().updateTopics({TopicsCompanion{.id = id, .lastViewedAt = std::nullopt}});
    // 履歴, the history panel and the lists can be on screen together: each
    // hears of a removal made in another.
    historyUpdateNotifier().raise();
}

void updateWatchedTopicsComments(const Json &topics)
{
    // An input that is not an array is rejected with a TypeError naming the JSON type it had.
    if (!topics.is_array())
        throw TypeError(QStringLiteral("a topic list must be an array, got ") + QString::fromLatin1(topics.type_name()));
    // Decode everything first: a bad element fails the call before anything is written.
    const QDateTime now = QDateTime::currentDateTime();
    QList<TopicsCompanion> full, countOnly;
    for (const Json &element : topics) {
        json::requireObject(element, "topic");
        const qint64 id = json::reqInt(element, "id");
        // A missing "comments" counts as 0.
        const qint64 count = json::optCount(element, "comments").value_or(0);
        const auto postedAt = json::optString(element, "posted_at");
        const auto thumb = json::optString(element, "thumb");
        // An element with a title becomes an upsert, which can create the row.
        if (const auto title = json::optString(element, "title")) {
            full.append({.id = id,
                         .title = *title,
                         .commentCount = count,
                         .postedAt = Value<QString>::fromOptional(postedAt),
                         .thumbnail = Value<QString>::fromOptional(thumb),
                         .fetchedAt = now});
        } else {
            // An element without a title becomes an update of the existing row, and posted_at and
            // thumb are set only when given. Example: {"id":5,"comments":30} changes only topic
            // 5's count and fetchedAt.
            TopicsCompanion change{.id = id, .commentCount = count, .fetchedAt = now};
            if (postedAt)
                change.postedAt = *postedAt;
            if (thumb)
                change.thumbnail = *thumb;
            countOnly.append(change);
        }
    }
    // An empty array writes nothing and opens no transaction.
    if (full.isEmpty() && countOnly.isEmpty())
        return;
    AppDatabase &d = db();
    // Both batches share one transaction and the same fetchedAt.
    d.transaction([&] {
        if (!full.isEmpty())
            d.upsertTopics(full);
        if (!countOnly.isEmpty())
            d.updateTopics(countOnly);
    });
}

// ---- topics

namespace {
Json topicMeta(const TopicEntry &t)
{
    Json m = Json::object();
    m["total"] = t.commentCount;
    m["posted_at"] = optText(t.postedAt);
    m["thumb"] = optText(t.thumbnail);
    return m;
}
} // namespace

// nullopt when no row exists for the id. Otherwise the answer has "total", "posted_at" and
// "thumb", with null for missing texts.
std::optional<Json> getTopicMetaFromDb(qint64 id)
{
    const auto t = db().getTopic(id);
    if (!t)
        return std::nullopt;
    return topicMeta(*t);
}

QHash<qint64, Json> getTopicMetasFromDb(const QList<qint64> &ids)
{
    QHash<qint64, Json> out;
    // An id with no row is simply absent from the hash.
    for (const TopicEntry &t : db().getTopics(ids))
        out.insert(t.id, topicMeta(t));
    return out;
}

std::optional<QDateTime> getTopicFetchedAt(qint64 id)
{
    const auto t = db().getTopic(id);
    // nullopt both when the topic is unknown and when its row has no fetch time.
    return t ? t->fetchedAt : std::nullopt;
}

// ---- comments

// Clips alone are not a stored page: answering them would show a topic as
// just its clips and never fetch the rest (after deleteTopicComments, or for
// a clip of a topic never read).
bool hasCachedCommentsInDb(qint64 id) { return db().hasUnclippedComments(id); }

// The same rule as hasCachedCommentsInDb, applied to many ids in one call.
QSet<qint64> cachedTopicIdsInDb(const QList<qint64> &ids) { return db().topicsWithUnclippedComments(ids); }

QList<Json> getCommentsFromDb(qint64 id)
{
    QList<Json> out;
    AppDatabase &d = db();
    // Without unclipped rows the answer is empty even when clipped comments exist, so callers
    // treat the topic as not stored.
    if (!d.hasUnclippedComments(id))
        return out;
    const auto rows = d.getCommentsForTopic(id);
    out.reserve(rows.size());
    for (const CommentEntry &c : rows)
        out.append(commentMap(c));
    return out;
}

QList<Comment> getCommentRecordsFromDb(qint64 id)
{
    AppDatabase &d = db();
    if (!d.hasUnclippedComments(id))
        return {};
    return d.getCommentRecordsForTopic(id);
}

// What this deletes is what the checks above look for: afterwards the topic counts as not stored,
// whatever clips remain.
void deleteTopicComments(qint64 id) { db().deleteUnclippedComments(id); }

// ---- clips

QHash<qint64, qint64> getClippedLabelsForTopic(qint64 topicId) { return db().getClippedLabelsForTopic(topicId); }

QList<Json> getClippedComments()
{
    QList<Json> out;
    // One object per clip, with its topic's title. "clipDate" is local ISO text or null, and
    // "memo" is null when none is set.
    for (const ClippedCommentEntry &e : db().getClippedComments()) {
        const CommentEntry &c = e.comment;
        Json m = Json::object();
        m["topicId"] = c.topicId;
        m["topicTitle"] = text(e.topicTitle);
        m["no"] = c.number;
        m["body"] = text(c.body);
        m["posted_at"] = optText(c.postedAt);
        m["name"] = optText(c.name);
        m["plus"] = c.plus;
        m["minus"] = c.minus;
        m["anchors"] = json::fromIntList(c.anchors);
        m["reverse_anchors"] = json::fromIntList(c.reverseAnchors);
        m["image_url"] = optText(c.imageUrl);
        m["original_image_url"] = optText(c.originalImageUrl);
        m["clipDate"] = optIso(c.clippedAt);
        m["labelId"] = c.labelId;
        m["memo"] = optText(c.clipMemo);
        out.append(std::move(m));
    }
    return out;
}

namespace {
// Writes the clip under its label at `clippedAt`, with the topic row it is
// listed under when the store has none (with the comment's posting time).
void writeClip(AppDatabase &d, const ClippedCommentInput &clip, const Value<QDateTime> &clippedAt, const QDateTime &now)
{
    // The topic row is created only when missing, with fetchedAt set to now. An existing row keeps
    // its title and other fields.
    if (!d.getTopic(clip.topicId)) {
        d.upsertTopics({TopicsCompanion{
            .id = clip.topicId, .title = clip.topicTitle, .postedAt = Value<QString>::fromOptional(clip.postedAt), .fetchedAt = now}});
    }
    // isClipped and the given clippedAt mark the row as a clip. The memo is not part of this
    // upsert.
    d.upsertClippedComment(CommentsCompanion{.topicId = clip.topicId,
                                             .number = clip.no,
                                             .body = clip.body,
                                             .name = Value<QString>::fromOptional(clip.name),
                                             .postedAt = Value<QString>::fromOptional(clip.postedAt),
                                             .plus = clip.plus,
                                             .minus = clip.minus,
                                             .imageUrl = Value<QString>::fromOptional(clip.imageUrl),
                                             .originalImageUrl = Value<QString>::fromOptional(clip.originalImageUrl),
                                             .anchors = clip.anchors,
                                             .reverseAnchors = clip.reverseAnchors,
                                             .isClipped = true,
                                             .clippedAt = clippedAt,
                                             .labelId = clip.labelId});
}
} // namespace

void addClippedComment(const ClippedCommentInput &clip)
{
    AppDatabase &d = db();
    // One instant serves as both the clip time and the fetch time of any topic row created.
    const QDateTime now = QDateTime::currentDateTime();
    // One transaction: a clip never lands without the topic row it is listed under.
    d.transaction([&] { writeClip(d, clip, now, now); });
}

void addClippedComment(qint64 topicId, const QString &topicTitle, const Comment &comment, qint64 labelId)
{
    // Copies the comment's fields into a ClippedCommentInput and takes the same path as the other
    // overload.
    addClippedComment(ClippedCommentInput{.topicId = topicId,
                                          .topicTitle = topicTitle,
                                          .no = comment.no,
                                          .body = comment.body,
                                          .name = comment.name,
                                          .postedAt = comment.postedAt,
                                          .plus = comment.plus,
                                          .minus = comment.minus,
                                          .imageUrl = comment.imageUrl,
                                          .originalImageUrl = comment.originalImageUrl,
                                          .anchors = comment.anchors,
                                          .reverseAnchors = comment.reverseAnchors,
                                          .labelId = labelId});
}

// Goes through toggleClip, unlike removeClippedComments, which sets isClipped to false outright.
void removeClippedComment(qint64 topicId, qint64 no) { db().toggleClip(topicId, no); }

void updateClippedCommentMemo(qint64 topicId, qint64 no, const QString &memo)
{
    // Only clipMemo is set on the comment (topicId, no); the other fields are left as they are.
    db().updateComments({CommentsCompanion{.topicId = topicId, .number = no, .clipMemo = memo}});
}

void moveClippedComments(const QList<ClipKeyPair> &keys, qint64 labelId)
{
    QList<CommentsCompanion> changes;
    changes.reserve(keys.size());
    // One change per key, all to the same label, written in a single updateComments call.
    for (const auto &[topicId, no] : keys)
        changes.append(CommentsCompanion{.topicId = topicId, .number = no, .labelId = labelId});
    db().updateComments(changes);
}

void removeClippedComments(const QList<ClipKeyPair> &keys)
{
    QList<CommentsCompanion> changes;
    changes.reserve(keys.size());
    for (const auto &[topicId, no] : keys)
        changes.append(CommentsCompanion{.topicId = topicId, .number = no, .isClipped = false, .clippedAt = std::nullopt});
    db().updateComments(changes);
}

void restoreClippedComments(const QList<RemovedClip> &clips)
{
    AppDatabase &d = db();
    const QDateTime now = QDateTime::currentDateTime();
    d.transaction([&] {
        for (const RemovedClip &removed : clips) {
            // Each clip gets back its former clippedAt, or null when none was kept. All clips are
            // written inside one transaction.
            writeClip(d, removed.clip, Value<QDateTime>::fromOptional(removed.clippedAt), now);
            // The upsert keeps a stored row's memo: the memo is set on its own.
            d.updateComments({CommentsCompanion{.topicId = removed.clip.topicId,
                                                .number = removed.clip.no,
                                                .clipMemo = Value<QString>::fromOptional(removed.memo)}});
        }
    });
}

namespace {

std::optional<QString> cappedText(const Json &clip, const char *key, qsizetype cap)
{
    auto v = json::optString(clip, key);
    // Length is counted in UTF-16 units, so a character outside the Basic Multilingual Plane
    // counts twice. A text over the cap throws a FormatError naming the key.
    if (v && v->size() > cap)
        throw FormatError(QStringLiteral("\"%1\" is longer than %2 characters").arg(QString::fromUtf8(key)).arg(cap));
    return v;
}

} // namespace

ImportedClip clipFromJson(const Json &clip)
{
    json::requireObject(clip, "a clip");
    ImportedClip out;
    ClippedCommentInput &in = out.input;
    // Only topicId and no are required. Every other field has a default (empty text, 0 votes,
    // label 0, no anchors) or stays unset.
    in.topicId = json::reqInt(clip, "topicId");
    in.no = json::reqCount(clip, "no");
    in.topicTitle = cappedText(clip, "topicTitle", maxClipShortText).value_or(QString());
    in.body = cappedText(clip, "body", maxClipLongText).value_or(QString());
    in.postedAt = cappedText(clip, "posted_at", maxClipShortText);
    in.name = cappedText(clip, "name", maxClipShortText);
    in.plus = json::optVoteCount(clip, "plus").value_or(0);
    in.minus = json::optVoteCount(clip, "minus").value_or(0);
    in.labelId = json::optInt(clip, "labelId").value_or(0);
    in.anchors = json::optIntList(clip, "anchors").value_or(QList<qint64>());
    in.reverseAnchors = json::optIntList(clip, "reverse_anchors").value_or(QList<qint64>());
    in.imageUrl = cappedText(clip, "image_url", maxClipShortText);
    in.originalImageUrl = cappedText(clip, "original_image_url", maxClipShortText);
    // Called only for its checks: a clipDate that is too long still rejects the clip.
    cappedText(clip, "clipDate", maxClipShortText); // not used, but a text when present
    out.memo = cappedText(clip, "memo", maxClipLongText);
    return out;
}

void importClip(const ImportedClip &clip, const QDateTime &now)
{
    AppDatabase &d = db();
    d.transaction([&] {
        // clippedAt and fetchedAt take the given now, not the clip's own clipDate.
        writeClip(d, clip.input, now, now);
        // The memo is written after writeClip because the upsert does not carry it; this keeps it
        // in the same transaction.
        if (clip.memo)
            updateClippedCommentMemo(clip.input.topicId, clip.input.no, *clip.memo);
    });
}

void importClipDirectly(const Json &clip)
{
    // Decoded in full before anything is written.
    const ImportedClip in = clipFromJson(clip);
    // labelId must be 0 or more; 0 is the unlabelled label that getClipLabels always lists.
    if (in.input.labelId < 0)
        throw FormatError(QStringLiteral("\"labelId\" is out of range (0 or more): %1").arg(in.input.labelId));
    importClip(in, QDateTime::currentDateTimeUtc());
}

// Saves the thread's previous connection and restores it on destruction, so scopes can nest on one
// thread but must end in reverse order of creation.
ScopedDatabase::ScopedDatabase(AppDatabase &database) : _previous(threadDatabase) { threadDatabase = &database; }

ScopedDatabase::~ScopedDatabase() { threadDatabase = _previous; }

// ---- labels

QList<Json> getClipLabels()
{
    const auto rows = db().getClipLabels();
    QList<Json> out;
    bool hasZero = false;
    for (const ClipLabel &l : rows) {
        hasZero = hasZero || l.id == 0;
        Json m = Json::object();
        m["id"] = l.id;
        m["name"] = text(l.name);
        m["createdAt"] = json::toStd(isoLocalText(l.createdAt));
        out.append(std::move(m));
    }
    // When the database has no label 0, an unnamed one stamped with the current time is put first.
    // When the database has one, it stays where the rows put it.
    if (!hasZero) {
        Json none = Json::object();
        none["id"] = 0;
        none["name"] = "";
        none["createdAt"] = json::toStd(isoLocalText(QDateTime::currentDateTime()));
        out.prepend(std::move(none));
    }
    return out;
}

void addClipLabel(const QString &name) { db().addClipLabel(name); }

void updateClipLabel(qint64 id, const QString &name)
{
    // Label 0 cannot be renamed; the call is ignored without an error.
    if (id == 0)
        return;
    db().renameClipLabel(id, name);
}

void deleteClipLabel(qint64 id)
{
    // Label 0 cannot be deleted either; the call is ignored.
    if (id == 0)
        return;
    db().deleteClipLabel(id);
}

qint64 getOrCreateMyCommentLabel()
{
    auto find = []() -> std::optional<qint64> {
        for (const Json &l : getClipLabels())
            if (json::toQString(l["name"].get<std::string>()) == myCommentLabelName)
                return l["id"].get<qint64>();
        return std::nullopt;
    };
    // Looks the label up by exact name among getClipLabels, which includes the added label 0.
    if (const auto id = find())
        return *id;
    // The label is added only when the first lookup misses; the id is then read back with a second
    // lookup.
    addClipLabel(myCommentLabelName);
    if (const auto id = find())
        return *id;
    // Reached only when the label is still absent after being added.
    throw GeneralError(QStringLiteral("The label \"%1\" could not be created").arg(myCommentLabelName));
}

} // namespace api_service
