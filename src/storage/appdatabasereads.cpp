// Reads of the topics, comments and clip_labels tables.
#include "storage/appdatabase.h"

#include "core/records.h"
#include "storage/dbcolumns.h"
#include "storage/dbconverters.h"

namespace {

using namespace dbcolumns;

// A NULL column becomes nullopt, while an empty string stays a present value.
std::optional<QString> optText(const QSqlQuery &q, int i)
{
    const QVariant v = q.value(i);
    return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}

// Times are stored as integers and converted through DateTimeConverter; a NULL becomes nullopt.
std::optional<QDateTime> optDate(const QSqlQuery &q, int i)
{
    const QVariant v = q.value(i);
    return v.isNull() ? std::nullopt : std::optional<QDateTime>(DateTimeConverter::fromSql(v.toLongLong()));
}

// Reads the topic columns starting at `at`.
TopicEntry readTopic(const QSqlQuery &q, int at = 0)
{
    // at shifts every column position when other columns come first in the row; the callers here
    // pass 0.
    TopicEntry t;
    t.id = q.value(at + tId).toLongLong();
    t.title = q.value(at + tTitle).toString();
    t.commentCount = q.value(at + tCommentCount).toLongLong();
    t.postedAt = optText(q, at + tPostedAt);
    t.thumbnail = optText(q, at + tThumbnail);
    t.lastViewedAt = optDate(q, at + tLastViewedAt);
    t.fetchedAt = optDate(q, at + tFetchedAt);
    return t;
}

CommentEntry readComment(const QSqlQuery &q, int at = 0)
{
    CommentEntry c;
    c.topicId = q.value(at + cTopicId).toLongLong();
    c.number = q.value(at + cNumber).toLongLong();
    c.body = q.value(at + cBody).toString();
    c.name = optText(q, at + cName);
    c.postedAt = optText(q, at + cPostedAt);
    c.plus = q.value(at + cPlus).toInt();
    c.minus = q.value(at + cMinus).toInt();
    c.imageUrl = optText(q, at + cImageUrl);
    c.originalImageUrl = optText(q, at + cOriginalImageUrl);
    // IntListConverter::fromSql can throw, which is why the loops that call this finish the query
    // in a catch.
    c.anchors = IntListConverter::fromSql(q.value(at + cAnchors).toString());
    c.reverseAnchors = IntListConverter::fromSql(q.value(at + cReverseAnchors).toString());
    // Any nonzero stored value counts as clipped.
    c.isClipped = q.value(at + cIsClipped).toInt() != 0;
    c.clippedAt = optDate(q, at + cClippedAt);
    c.clipMemo = optText(q, at + cClipMemo);
    c.labelId = q.value(at + cLabelId).toLongLong();
    return c;
}

// The columns a Comment needs, in this order.
enum RecordColumn { rNumber, rBody, rName, rPostedAt, rPlus, rMinus, rImageUrl, rOriginalImageUrl, rAnchors, rReverseAnchors };

// Positions come from RecordColumn and must match the SELECT in getCommentRecordsForTopic.
Comment readCommentRecord(const QSqlQuery &q)
{
    Comment c;
    c.no = q.value(rNumber).toLongLong();
    c.body = q.value(rBody).toString();
    // A NULL name leaves Comment's default name in place.
    if (const QVariant name = q.value(rName); !name.isNull())
        c.name = name.toString();
    // A NULL posting time becomes an empty string here rather than nullopt.
    c.postedAt = q.value(rPostedAt).toString();
    c.plus = q.value(rPlus).toInt();
    c.minus = q.value(rMinus).toInt();
    c.imageUrl = optText(q, rImageUrl);
    c.originalImageUrl = optText(q, rOriginalImageUrl);
    c.anchors = IntListConverter::fromSql(q.value(rAnchors).toString());
    c.reverseAnchors = IntListConverter::fromSql(q.value(rReverseAnchors).toString());
    return c;
}

} // namespace

std::optional<TopicEntry> AppDatabase::getTopic(qint64 id)
{
    _ensureOpen();
    QSqlQuery &q = _prepared(QStringLiteral("SELECT %1 FROM \"topics\" WHERE \"id\" = ?").arg(columnList(topicColumns)));
    q.bindValue(0, sqlValue(id));
    _run(q, "read a topic");
    std::optional<TopicEntry> out;
    if (q.next())
        out = readTopic(q);
    // finish() resets the cached statement so it can be re-run and stops reading it.
    q.finish();
    return out;
}

namespace {
// A list of ids bound as one JSON array, so that one prepared statement
// answers any number of them (json_each reads it inside SQLite).
QString idArray(const QList<qint64> &ids)
{
    // For example, ids {3, 17} give "[3,17]", bound as a single text parameter.
    QStringList parts;
    parts.reserve(ids.size());
    for (const qint64 id : ids)
        parts.append(QString::number(id));
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}
} // namespace

QList<TopicEntry> AppDatabase::getTopics(const QList<qint64> &ids)
{
    QList<TopicEntry> out;
    // An empty list returns without opening the file.
    if (ids.isEmpty())
        return out;
    _ensureOpen();
    // IN tests membership, so an id listed twice yields its row once; no ORDER BY is given.
    QSqlQuery &q = _prepared(QStringLiteral("SELECT %1 FROM \"topics\" WHERE \"id\" IN (SELECT \"value\" FROM json_each(?))")
                                 .arg(columnList(topicColumns)));
    q.bindValue(0, idArray(ids));
    _run(q, "read topics");
    while (q.next())
        out.append(readTopic(q));
    q.finish();
    return out;
}

QList<TopicEntry> AppDatabase::getHistory()
{
    _ensureOpen();
    QSqlQuery &q = _prepared(QStringLiteral("SELECT %1 FROM \"topics\" WHERE \"last_viewed_at\" IS NOT NULL "
                                            "ORDER BY \"last_viewed_at\" DESC LIMIT ?")
                                 .arg(columnList(topicColumns)));
    // The limit is bound as a parameter rather than written into the SQL.
    q.bindValue(0, historyLimit);
    _run(q, "read the history");
    QList<TopicEntry> out;
    while (q.next())
        out.append(readTopic(q));
    q.finish();
    return out;
}

QList<CommentEntry> AppDatabase::getCommentsForTopic(qint64 topicId)
{
    _ensureOpen();
    QSqlQuery &q = _prepared(QStringLiteral("SELECT %1 FROM \"comments\" WHERE \"topic_id\" = ? ORDER BY \"number\" ASC")
                                 .arg(columnList(commentColumns)));
    q.bindValue(0, sqlValue(topicId));
    _run(q, "read comments");
    QList<CommentEntry> out;
    // A converter exception mid-loop still resets the cached statement before it propagates.
    try {
        while (q.next())
            out.append(readComment(q));
    } catch (...) {
        q.finish();
        throw;
    }
    q.finish();
    return out;
}

QList<Comment> AppDatabase::getCommentRecordsForTopic(qint64 topicId)
{
    _ensureOpen();
    // The column order here must stay in step with RecordColumn.
    QSqlQuery &q = _prepared(QStringLiteral(
        "SELECT \"number\", \"body\", \"name\", \"posted_at\", \"plus\", \"minus\", \"image_url\", "
        "\"original_image_url\", \"anchors\", \"reverse_anchors\" FROM \"comments\" WHERE \"topic_id\" = ? "
        "ORDER BY \"number\" ASC"));
    q.bindValue(0, sqlValue(topicId));
    _run(q, "read comments");
    QList<Comment> out;
    try {
        while (q.next())
            out.append(readCommentRecord(q));
    } catch (...) {
        q.finish();
        throw;
    }
    q.finish();
    return out;
}

std::optional<CommentEntry> AppDatabase::getComment(qint64 topicId, qint64 number)
{
    _ensureOpen();
    QSqlQuery &q = _prepared(QStringLiteral("SELECT %1 FROM \"comments\" WHERE \"topic_id\" = ? AND \"number\" = ?")
                                 .arg(columnList(commentColumns)));
    q.bindValue(0, sqlValue(topicId));
    // The number is bound directly rather than through sqlValue.
    q.bindValue(1, number);
    _run(q, "read a comment");
    std::optional<CommentEntry> out;
    try {
        if (q.next())
            out = readComment(q);
    } catch (...) {
        q.finish();
        throw;
    }
    q.finish();
    return out;
}

bool AppDatabase::hasCommentsForTopic(qint64 topicId)
{
    _ensureOpen();
    // LIMIT 1 stops at the first row; only whether a row exists is read.
    QSqlQuery &q = _prepared(QStringLiteral("SELECT 1 FROM \"comments\" WHERE \"topic_id\" = ? LIMIT 1"));
    q.bindValue(0, sqlValue(topicId));
    _run(q, "read comments");
    const bool found = q.next();
    q.finish();
    return found;
}

bool AppDatabase::hasUnclippedComments(qint64 topicId)
{
    _ensureOpen();
    // Clipped rows are excluded, so a topic that has only clips answers false.
    QSqlQuery &q = _prepared(QStringLiteral("SELECT 1 FROM \"comments\" WHERE \"topic_id\" = ? AND \"is_clipped\" = 0 LIMIT 1"));
    q.bindValue(0, sqlValue(topicId));
    _run(q, "read comments");
    const bool found = q.next();
    q.finish();
    return found;
}

QSet<qint64> AppDatabase::topicsWithUnclippedComments(const QList<qint64> &ids)
{
    QSet<qint64> out;
    if (ids.isEmpty())
        return out;
    _ensureOpen();
    // One probe of the (topic, clipped) index per id, as hasUnclippedComments makes.
    QSqlQuery &q = _prepared(QStringLiteral("SELECT \"value\" FROM json_each(?) AS ids WHERE EXISTS (SELECT 1 FROM \"comments\" "
                                            "WHERE \"topic_id\" = ids.\"value\" AND \"is_clipped\" = 0)"));
    q.bindValue(0, idArray(ids));
    _run(q, "read comments");
    while (q.next())
        out.insert(q.value(0).toLongLong());
    q.finish();
    return out;
}

quint64 AppDatabase::writeStamp()
{
    _ensureOpen();
    // total_changes counts this connection's row changes; data_version moves
    // when another connection commits.
    QSqlQuery &q = _prepared(QStringLiteral("SELECT total_changes(), (SELECT \"data_version\" FROM pragma_data_version)"));
    _run(q, "read the change count");
    quint64 stamp = 0;
    // data_version is shifted 40 bits and XORed with total_changes. For example, version 2 and 5
    // changes give 2199023255557.
    if (q.next())
        stamp = (quint64(q.value(1).toLongLong()) << 40) ^ quint64(q.value(0).toLongLong());
    q.finish();
    return stamp;
}

QList<ClippedCommentEntry> AppDatabase::getClippedComments()
{
    _ensureOpen();
    // The comment columns are prefixed with c., and the topic title follows them at index cCount.
    QSqlQuery &q = _prepared(QStringLiteral("SELECT %1, t.\"title\" FROM \"comments\" c "
                                            "INNER JOIN \"topics\" t ON t.\"id\" = c.\"topic_id\" "
                                            "WHERE c.\"is_clipped\" = 1 ORDER BY c.\"clipped_at\" DESC")
                                 .arg(columnList(commentColumns, "c.")));
    _run(q, "read clips");
    QList<ClippedCommentEntry> out;
    // Sized from the previous read's row count to avoid regrowing the list.
    out.reserve(_clipCountHint);
    try {
        while (q.next())
            out.append({readComment(q), q.value(cCount).toString()});
    } catch (...) {
        q.finish();
        throw;
    }
    q.finish();
    // The hint is updated only after a read that succeeds.
    _clipCountHint = out.size();
    return out;
}

QHash<qint64, qint64> AppDatabase::getClippedLabelsForTopic(qint64 topicId)
{
    _ensureOpen();
    // Clips of a topic without a topic row are left out, as in getClippedComments.
    QSqlQuery &q = _prepared(QStringLiteral("SELECT \"number\", \"label_id\" FROM \"comments\" "
                                            "WHERE \"topic_id\" = ? AND \"is_clipped\" = 1 "
                                            "AND EXISTS (SELECT 1 FROM \"topics\" WHERE \"id\" = ?)"));
    q.bindValue(0, sqlValue(topicId));
    q.bindValue(1, sqlValue(topicId));
    _run(q, "read clips");
    QHash<qint64, qint64> out;
    while (q.next())
        out.insert(q.value(0).toLongLong(), q.value(1).toLongLong());
    q.finish();
    return out;
}

QList<ClipLabel> AppDatabase::getClipLabels()
{
    _ensureOpen();
    QSqlQuery &q = _prepared(QStringLiteral("SELECT \"id\", \"name\", \"created_at\" FROM \"clip_labels\" ORDER BY \"id\" ASC"));
    _run(q, "read labels");
    QList<ClipLabel> out;
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString(), DateTimeConverter::fromSql(q.value(2).toLongLong())});
    q.finish();
    return out;
}
