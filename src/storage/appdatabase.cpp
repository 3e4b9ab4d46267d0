// Statements, transactions and the writes of the topics, comments and clip_labels tables.
#include "storage/appdatabase.h"

#include "core/errors.h"
#include "storage/dbcolumns.h"
#include "storage/dbconverters.h"

#include <QSqlError>

namespace {

using namespace dbcolumns;

// Statement shapes, so that each combination of given columns is prepared once.
enum Shape : quint32 { upsertTopicShape = 1, upsertCommentShape, upsertClipShape, updateTopicShape, updateCommentShape };

// A row change flattened to the table's columns: a bit per given column.
// One size for every table (the widest), which keeps a single copy of put().
struct Flat {
    quint32 mask = 0;
    QVariant values[cCount];

    template <typename T>
    void put(int column, const Value<T> &v)
    {
        // An absent value leaves both its bit and its slot untouched, so the column is left out of
        // the statement entirely. A present null still sets the bit and binds NULL.
        if (!v.isPresent())
            return;
        mask |= bit(column);
        // An invalid QVariant binds as NULL.
        values[column] = v.isNull() ? QVariant() : sqlValue(v.value());
    }
};

// Each tX index is both the bit number and the position in topicColumns that _upsert and _update
// walk. The enum and that array must list the columns in the same order.
Flat flatten(const TopicsCompanion &c)
{
    Flat f;
    f.put(tId, c.id);
    f.put(tTitle, c.title);
    f.put(tCommentCount, c.commentCount);
    f.put(tPostedAt, c.postedAt);
    f.put(tThumbnail, c.thumbnail);
    f.put(tLastViewedAt, c.lastViewedAt);
    f.put(tFetchedAt, c.fetchedAt);
    return f;
}

// Same mapping for comments: cX is both the bit number and the index into commentColumns.
Flat flatten(const CommentsCompanion &c)
{
    Flat f;
    f.put(cTopicId, c.topicId);
    f.put(cNumber, c.number);
    f.put(cBody, c.body);
    f.put(cName, c.name);
    f.put(cPostedAt, c.postedAt);
    f.put(cPlus, c.plus);
    f.put(cMinus, c.minus);
    f.put(cImageUrl, c.imageUrl);
    f.put(cOriginalImageUrl, c.originalImageUrl);
    f.put(cAnchors, c.anchors);
    f.put(cReverseAnchors, c.reverseAnchors);
    f.put(cIsClipped, c.isClipped);
    f.put(cClippedAt, c.clippedAt);
    f.put(cClipMemo, c.clipMemo);
    f.put(cLabelId, c.labelId);
    return f;
}

} // namespace

// ---- statements and transactions

void AppDatabase::_noteComment(const CommentsCompanion &change)
{
    // Only a change that names both key parts is recorded for the change listener.
    if (change.topicId.hasValue() && change.number.hasValue())
        _changes.comments.append({change.topicId.value(), change.number.value()});
}

// Statements are cached by their exact SQL text and reused across calls; callers rebind and re-run
// the returned query in place. Because _fail throws, a statement that fails to prepare is never
// cached.
QSqlQuery &AppDatabase::_prepared(const QString &sql)
{
    auto it = _statements.find(sql);
    if (it == _statements.end()) {
        QSqlQuery q(_db);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            _fail("prepare", q.lastError().text());
        it = _statements.insert(sql, std::move(q));
    }
    return *it;
}

void AppDatabase::_run(QSqlQuery &query, const char *what)
{
    // The error text is read first. The query is then reset with finish() so the cached statement
    // can be reused before _fail throws.
    if (!query.exec()) {
        const QString detail = query.lastError().text();
        query.finish();
        _fail(what, detail);
    }
}

void AppDatabase::_exec(const QString &sql, const char *what) { _run(_prepared(sql), what); }

// The outermost call takes the write gate, clears the change log, runs BEGIN, does the work and
// COMMITs. On any exception it resets the depth, drops the log, rolls back and rethrows. The
// listener hears of the changes only after a commit.
template <typename Fn>
void AppDatabase::_batch(Fn &&work)
{
    _ensureOpen();
    // A nested call runs no BEGIN of its own. Its changes accumulate in the outer batch's
    // _changes, and its exceptions reach the outer rollback.
    if (_transactionDepth > 0) { // joins the enclosing batch
        work();
        return;
    }
    {
        // The gate is held from BEGIN until COMMIT or ROLLBACK; writeBeside can make it shared
        // with another connection.
        QMutexLocker gate(_writeGate.get());
        _changes.clear();
        _exec(QStringLiteral("BEGIN"), "begin a transaction");
        // Set only after BEGIN succeeds, so a failed BEGIN leaves the depth at 0.
        _transactionDepth = 1;
        try {
            work();
            // COMMIT is inside the try, so a failing commit is rolled back like a failing step.
            _exec(QStringLiteral("COMMIT"), "commit");
        } catch (...) {
            _transactionDepth = 0;
            _changes.clear();
            // A separate, unprepared query whose result is ignored, so a failing ROLLBACK cannot
            // throw over the original exception.
            QSqlQuery rollback(_db);
            rollback.exec(QStringLiteral("ROLLBACK"));
            throw;
        }
        _transactionDepth = 0;
    }
    // The listener runs after the gate is released and the depth reset, so it may start batches of
    // its own. _changes is emptied before the call.
    if (_changeListener && !_changes.isEmpty()) {
        const StoreChanges changes = std::move(_changes);
        _changes.clear();
        _changeListener(changes);
    }
}

void AppDatabase::transaction(const std::function<void()> &work) { _batch(work); }

// Replaces this connection's own gate with the one passed in, so its batches and the other
// connection's batches exclude each other.
void AppDatabase::writeBeside(std::shared_ptr<QMutex> writeGate)
{
    _writeGate = std::move(writeGate);
    _ensureOpen();
    _exec(QStringLiteral("PRAGMA cache_spill = OFF"), "keep changed pages in memory");
}

// INSERT of the given columns; on a key conflict the columns of updateMask
// that the change gives take the new values (and fetched_at becomes now
// when touchFetchedAt).
template <size_t N>
void AppDatabase::_upsert(const char *table, const char *const (&columns)[N], const char *conflict,
                          quint32 shapeKey, quint32 mask, const QVariant *values, quint32 updateMask,
                          bool touchFetchedAt)
{
    // A column in updateMask that the change does not give stays out of SET and keeps its stored
    // value.
    const quint32 updates = updateMask & mask;
    // The shape goes in the high 32 bits and the mask in the low 32. For example, shape 2 with
    // mask 0b101 gives 0x0000000200000005. Two shapes with the same mask still get separate SQL
    // because their update sets differ.
    const quint64 key = (quint64(shapeKey) << 32) | mask;
    auto sqlIt = _shapeSql.constFind(key);
    if (sqlIt == _shapeSql.cend()) {
        QString names, marks, set;
        // Bit i stands for columns[i], so the names, the marks and, later, the bindings all follow
        // the array order.
        for (size_t i = 0; i < N; ++i) {
            if (!(mask & bit(int(i))))
                continue;
            if (!names.isEmpty()) {
                names += QStringLiteral(", ");
                marks += QStringLiteral(", ");
            }
            names += quoted(columns[i]);
            marks += QLatin1Char('?');
            if (updates & bit(int(i))) {
                if (!set.isEmpty())
                    set += QStringLiteral(", ");
                set += quoted(columns[i]) + QStringLiteral(" = excluded.") + quoted(columns[i]);
            }
        }
        // For example, a topic giving id and title yields INSERT INTO "topics" (id, title) VALUES
        // (?, ?) ON CONFLICT ("id") DO UPDATE SET title = excluded.title, "fetched_at" = ?, with
        // the names quoted.
        if (touchFetchedAt)
            set += (set.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("\"fetched_at\" = ?");
        QString sql = QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3) ON CONFLICT (%4) DO ")
                          .arg(QLatin1String(table), names, marks, QLatin1String(conflict));
        // With nothing to update and no touch, an existing row is left exactly as stored.
        sql += set.isEmpty() ? QStringLiteral("NOTHING") : QStringLiteral("UPDATE SET ") + set;
        sqlIt = _shapeSql.insert(key, sql);
    }
    QSqlQuery &q = _prepared(*sqlIt);
    // The binding order matches the placeholder order built above: the given columns ascending.
    int at = 0;
    for (size_t i = 0; i < N; ++i)
        if (mask & bit(int(i)))
            q.bindValue(at++, values[i]);
    // The fetched_at placeholder comes after every VALUES mark, so at equals the count of given
    // columns. An inserted row keeps any fetchedAt the change gave; only the conflict path uses
    // now.
    if (touchFetchedAt)
        q.bindValue(at, sqlValue(QDateTime::currentDateTime()));
    _run(q, table);
}

// UPDATE of the given non-key columns of the row named by the key columns.
template <size_t N>
void AppDatabase::_update(const char *table, const char *const (&columns)[N], quint32 keyMask, quint32 shapeKey,
                          quint32 mask, const QVariant *values, const char *what)
{
    // Every key column must be given and non-null. Otherwise this throws, and the whole batch
    // rolls back.
    if ((mask & keyMask) != keyMask || values == nullptr)
        _fail(what, QStringLiteral("a row change without its key"));
    for (size_t i = 0; i < N; ++i)
        if ((keyMask & bit(int(i))) && values[i].isNull())
            _fail(what, QStringLiteral("a row change with a null key"));
    // A change that gives only key columns is a no-op and needs no statement.
    const quint32 sets = mask & ~keyMask;
    if (!sets)
        return;
    const quint64 key = (quint64(shapeKey) << 32) | mask;
    auto sqlIt = _shapeSql.constFind(key);
    if (sqlIt == _shapeSql.cend()) {
        // For example, a comment change giving body yields UPDATE "comments" SET body = ? WHERE
        // topic_id = ? AND number = ?, with the names quoted.
        QString set, where;
        for (size_t i = 0; i < N; ++i) {
            if (sets & bit(int(i)))
                set += (set.isEmpty() ? QString() : QStringLiteral(", ")) + quoted(columns[i]) + QStringLiteral(" = ?");
            if (keyMask & bit(int(i)))
                where += (where.isEmpty() ? QString() : QStringLiteral(" AND ")) + quoted(columns[i]) + QStringLiteral(" = ?");
        }
        sqlIt = _shapeSql.insert(key, QStringLiteral("UPDATE \"%1\" SET %2 WHERE %3").arg(QLatin1String(table), set, where));
    }
    QSqlQuery &q = _prepared(*sqlIt);
    // The SET values are bound first, then the key values, matching the order of the placeholders.
    int at = 0;
    for (size_t i = 0; i < N; ++i)
        if (sets & bit(int(i)))
            q.bindValue(at++, values[i]);
    for (size_t i = 0; i < N; ++i)
        if (keyMask & bit(int(i)))
            q.bindValue(at++, values[i]);
    _run(q, what);
}

// ---- topics

void AppDatabase::upsertTopics(const QList<TopicsCompanion> &changes)
{
    _batch([&] {
        for (const auto &change : changes) {
            // id is the rowid: left out, SQLite would make one up instead of failing.
            if (!change.id.hasValue())
                _fail("upsert topics", QStringLiteral("a topic row without its id"));
            const auto f = flatten(change);
            // Neither lastViewedAt nor fetchedAt is in the update set; on a conflict fetched_at is
            // set to now instead.
            _upsert("topics", topicColumns, "\"id\"", upsertTopicShape, f.mask, f.values,
                    bit(tTitle) | bit(tCommentCount) | bit(tPostedAt) | bit(tThumbnail), true);
            // Only changes that give a title are reported as changed topics.
            if (change.title.isPresent())
                _changes.topics.append(change.id.value());
        }
    });
}

void AppDatabase::updateTopics(const QList<TopicsCompanion> &changes)
{
    _batch([&] {
        for (const auto &change : changes) {
            const auto f = flatten(change);
            // A change without an id fails inside _update, before change.id.value() below is
            // reached.
            _update("topics", topicColumns, bit(tId), updateTopicShape, f.mask, f.values, "update topics");
            if (change.title.isPresent())
                _changes.topics.append(change.id.value());
        }
    });
}

void AppDatabase::markTopicAsViewed(qint64 topicId, qint64 commentCount, const std::optional<QString> &postedAt,
                                    const QString &title)
{
    // Thumbnail and fetchedAt are not given, so their stored values are kept.
    updateTopics({TopicsCompanion{.id = topicId,
                                  .title = title,
                                  .commentCount = commentCount,
                                  .postedAt = Value<QString>::fromOptional(postedAt),
                                  .lastViewedAt = QDateTime::currentDateTime()}});
}

// ---- comments

void AppDatabase::upsertComments(const QList<CommentsCompanion> &changes)
{
    // Name, posting time, clip mark, clip time, memo and label are not refreshed, so a refetch
    // keeps a row's clip state.
    constexpr quint32 refreshed = bit(cBody) | bit(cPlus) | bit(cMinus) | bit(cAnchors) | bit(cReverseAnchors)
                                  | bit(cImageUrl) | bit(cOriginalImageUrl);
    _batch([&] {
        for (const auto &change : changes) {
            const auto f = flatten(change);
            // The conflict target is the (topic_id, number) pair, which is the comment's key.
            _upsert("comments", commentColumns, "\"topic_id\", \"number\"", upsertCommentShape, f.mask, f.values,
                    refreshed, false);
            _noteComment(change);
        }
    });
}

void AppDatabase::upsertClippedComment(const CommentsCompanion &change)
{
    // Anchors, name, posting time and memo are kept on an existing row; the clip columns and label
    // are overwritten when given.
    constexpr quint32 reclipped = bit(cBody) | bit(cPlus) | bit(cMinus) | bit(cImageUrl) | bit(cOriginalImageUrl)
                                  | bit(cIsClipped) | bit(cClippedAt) | bit(cLabelId);
    _batch([&] {
        const auto f = flatten(change);
        _upsert("comments", commentColumns, "\"topic_id\", \"number\"", upsertClipShape, f.mask, f.values,
                reclipped, false);
        _noteComment(change);
    });
}

void AppDatabase::updateComments(const QList<CommentsCompanion> &changes)
{
    _batch([&] {
        for (const auto &change : changes) {
            const auto f = flatten(change);
            _update("comments", commentColumns, bit(cTopicId) | bit(cNumber), updateCommentShape, f.mask, f.values,
                    "update comments");
            // Votes and anchors are not searched: only text, clip marks and labels matter.
            if (f.mask & (bit(cBody) | bit(cName) | bit(cIsClipped) | bit(cClipMemo) | bit(cLabelId)))
                _noteComment(change);
        }
    });
}

void AppDatabase::toggleClip(qint64 topicId, qint64 number)
{
    // The memo and label are not given, so they keep their stored values.
    updateComments({CommentsCompanion{.topicId = topicId, .number = number, .isClipped = false, .clippedAt = std::nullopt}});
}

void AppDatabase::deleteUnclippedComments(qint64 topicId)
{
    _batch([&] {
        // Clipped rows survive and keep their memos and labels.
        QSqlQuery &q = _prepared(QStringLiteral("DELETE FROM \"comments\" WHERE \"topic_id\" = ? AND \"is_clipped\" = 0"));
        q.bindValue(0, sqlValue(topicId));
        _run(q, "delete comments");
        // The topic is reported as removed even when no row matched.
        _changes.removedTopics.append(topicId);
    });
}

// ---- labels

qint64 AppDatabase::addClipLabel(const QString &name)
{
    qint64 id = 0;
    _batch([&] {
        QSqlQuery &q = _prepared(QStringLiteral("INSERT INTO \"clip_labels\" (\"name\") VALUES (?)"));
        q.bindValue(0, sqlValue(name));
        _run(q, "add a label");
        // The id is read from the same statement immediately after its insert; an exception skips
        // this and propagates out of the method.
        id = q.lastInsertId().toLongLong();
    });
    return id;
}

void AppDatabase::renameClipLabel(qint64 id, const QString &name)
{
    // Nothing is added to _changes, so this batch on its own does not reach the change listener.
    _batch([&] {
        QSqlQuery &q = _prepared(QStringLiteral("UPDATE \"clip_labels\" SET \"name\" = ? WHERE \"id\" = ?"));
        q.bindValue(0, sqlValue(name));
        q.bindValue(1, sqlValue(id));
        _run(q, "rename a label");
    });
}

void AppDatabase::deleteClipLabel(qint64 id)
{
    // Returns before the file is even opened.
    if (id == 0)
        return; // the "no label" entry is not stored
    _batch([&] {
        // Deleting the label row and moving its clips to label 0 share one transaction, so a
        // failure undoes both.
        QSqlQuery &del = _prepared(QStringLiteral("DELETE FROM \"clip_labels\" WHERE \"id\" = ?"));
        del.bindValue(0, sqlValue(id));
        _run(del, "delete a label");
        // The repeated "<> 0" lets SQLite read the partial index of labelled rows.
        QSqlQuery &move = _prepared(
            QStringLiteral("UPDATE \"comments\" SET \"label_id\" = 0 WHERE \"label_id\" = ? AND \"label_id\" <> 0"));
        move.bindValue(0, sqlValue(id));
        _run(move, "delete a label");
        // Reported so that listeners can drop the label from what they show.
        _changes.deletedLabels.append(id);
    });
}
