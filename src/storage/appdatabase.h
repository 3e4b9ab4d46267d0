#pragma once
// The SQLite store: topics seen, comments fetched (with clip marks, memos and
// labels) and clip labels. Synchronous, on the calling (UI) thread.
//
// Every operation opens the file on first use (creating or migrating it) and
// raises GeneralError on any failure: a file that is not a database, a file
// that cannot be written, a broken constraint (reading a list column that is
// not a JSON array of integers raises FormatError). Every list write is one
// transaction: a failed batch leaves the tables exactly as they were.
#include "storage/dbrows.h"
#include "storage/storechanges.h"

#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

struct Comment;

class AppDatabase {
public:
    static constexpr int schemaVersion = 3;
    static constexpr int historyLimit = 50;

    // The file is not touched until the first operation.
    explicit AppDatabase(const QString &filePath);
    ~AppDatabase();
    AppDatabase(const AppDatabase &) = delete;
    AppDatabase &operator=(const AppDatabase &) = delete;

    // The process-wide instance; created on first use at defaultFilePath()
    // unless one was installed with setShared().
    static AppDatabase &shared();
    static void setShared(std::shared_ptr<AppDatabase> database);
    // "app_db.sqlite" in the application data directory.
    static QString defaultFilePath();

    QString filePath() const { return _filePath; }
    // Opens (creates, migrates) now instead of at the first operation.
    void open();

    // Held by every write batch for its whole length, so two connections
    // that write (an import beside this one) never meet SQLite's file lock.
    // A reader on another connection (the archive index) needs it only where
    // the file could not be put in write-ahead logging.
    std::shared_ptr<QMutex> writeGate() const { return _writeGate; }
    // Called on this thread after each committed batch with what it changed.
    void setChangeListener(std::function<void(const StoreChanges &)> listener) { _changeListener = std::move(listener); }
    // Hands what another connection to this file committed (an import on a
    // worker thread) to the change listener, on this thread.
    void noteChangesElsewhere(const StoreChanges &changes)
    {
        if (_changeListener && !changes.isEmpty())
            _changeListener(changes);
    }

    // Makes this a second connection that writes a large batch beside the
    // one the interface reads and writes through: its batches take that
    // one's write gate, and changed pages stay in memory until the commit
    // instead of spilling into the file, which (outside write-ahead logging)
    // would lock the file against every reader for the rest of the batch.
    void writeBeside(std::shared_ptr<QMutex> writeGate);

    // A different value once the file has been written, through this
    // connection or another: a screen that shows what it read compares two
    // answers to skip a read that would give the same rows.
    quint64 writeStamp();

    // Runs work in one transaction; the batch operations called inside join it.
    // An exception rolls everything back and is passed on.
    void transaction(const std::function<void()> &work);

    // --- topics
    // Inserts each change; on an existing id updates title, comment count,
    // posting time and thumbnail when given, and the fetch time to now.
    // The last-viewed time is never touched.
    void upsertTopics(const QList<TopicsCompanion> &changes);
    // Updates the given columns of the row with each change's id (required);
    // a missing row changes nothing and is not created.
    void updateTopics(const QList<TopicsCompanion> &changes);
    std::optional<TopicEntry> getTopic(qint64 id);
    // The stored rows of the given ids (missing ones absent): one query for a whole list's rows.
    QList<TopicEntry> getTopics(const QList<qint64> &ids);
    // Topics with a last-viewed time, newest first, at most historyLimit.
    QList<TopicEntry> getHistory();
    // Sets title, count, posting time (null written as null) and last-viewed = now.
    void markTopicAsViewed(qint64 topicId, qint64 commentCount, const std::optional<QString> &postedAt,
                           const QString &title);

    // --- comments
    // Inserts each change; on an existing (topic, number) updates body, votes
    // and anchor lists, and the image URLs when given. Name, posting time and
    // the clip columns of a stored row are kept.
    void upsertComments(const QList<CommentsCompanion> &changes);
    // Inserts the clip; on an existing row updates body, votes, image URLs,
    // the clip mark, clip time and label, keeping name, posting time, anchor
    // lists and memo.
    void upsertClippedComment(const CommentsCompanion &change);
    // Updates the given columns of each row keyed by topicId and number (both
    // required); missing rows change nothing.
    void updateComments(const QList<CommentsCompanion> &changes);
    // Always un-clips (mark off, clip time null), keeping memo and label.
    void toggleClip(qint64 topicId, qint64 number);
    // By number ascending.
    QList<CommentEntry> getCommentsForTopic(qint64 topicId);
    // The same rows read straight into board records, for opening a stored
    // topic: a null name is "匿名", a null posting time empty, no link
    // previews, never local. Same order and errors as getCommentsForTopic.
    QList<Comment> getCommentRecordsForTopic(qint64 topicId);
    std::optional<CommentEntry> getComment(qint64 topicId, qint64 number);
    bool hasCommentsForTopic(qint64 topicId);
    // Whether the topic has a stored comment that is not a clip: clips alone
    // (kept through deleteUnclippedComments, or clipped from a topic never
    // read) do not make a stored page.
    bool hasUnclippedComments(qint64 topicId);
    // The ids among `ids` that hasUnclippedComments would answer true for, in one query.
    QSet<qint64> topicsWithUnclippedComments(const QList<qint64> &ids);
    // Deletes the topic's unclipped comments; clips keep their rows, memos and labels.
    void deleteUnclippedComments(qint64 topicId);
    // Clipped comments joined to their topic rows (clips without one are left
    // out), newest clip first.
    QList<ClippedCommentEntry> getClippedComments();
    // The same clips of one topic, as number → label id: a look-up by the
    // topic's key instead of a pass over every stored comment.
    QHash<qint64, qint64> getClippedLabelsForTopic(qint64 topicId);

    // --- labels (stored rows only; the "no label" entry 0 is never stored)
    QList<ClipLabel> getClipLabels(); // ascending id
    qint64 addClipLabel(const QString &name); // id and creation time come from the database
    void renameClipLabel(qint64 id, const QString &name);
    // Deletes the row and moves its clips to label 0, in one transaction.
    void deleteClipLabel(qint64 id);

private:
    void _ensureOpen();
    void _noteComment(const CommentsCompanion &change);
    void _close();
    void _migrate();
    QSqlQuery &_prepared(const QString &sql);
    void _run(QSqlQuery &query, const char *what);
    void _exec(const QString &sql, const char *what);
    [[noreturn]] void _fail(const char *what, const QString &detail) const;
    template <typename Fn>
    void _batch(Fn &&work);
    template <size_t N>
    void _upsert(const char *table, const char *const (&columns)[N], const char *conflict, quint32 shapeKey,
                 quint32 mask, const QVariant *values, quint32 updateMask, bool touchFetchedAt);
    template <size_t N>
    void _update(const char *table, const char *const (&columns)[N], quint32 keyMask, quint32 shapeKey,
                 quint32 mask, const QVariant *values, const char *what);

    QString _filePath;
    QString _connectionName;
    QSqlDatabase _db;
    bool _open = false;
    int _transactionDepth = 0;
    qsizetype _clipCountHint = 0; // rows of the last clip read, to size the next
    QHash<QString, QSqlQuery> _statements; // prepared once per SQL text
    QHash<quint64, QString> _shapeSql;     // row-change statements by table and given columns
    std::shared_ptr<QMutex> _writeGate = std::make_shared<QMutex>();
    std::function<void(const StoreChanges &)> _changeListener;
    StoreChanges _changes; // of the batch running, handed on at its commit
};
