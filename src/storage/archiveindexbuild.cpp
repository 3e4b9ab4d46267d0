// Writing the archive index: its documents, the store's change notes and
// the background build of what the store held before the index.
#include "storage/archiveindexworker.h"

#include "storage/archiveindexdocs.h"

#include <QSqlError>
#include <QVariant>

#include <functional>
#include <map>

using namespace archivedocs;

void ArchiveIndexWorker::_loadBuildState()
{
    QSqlQuery q(_index);
    QHash<QString, qint64> meta;
    if (q.exec(QStringLiteral("SELECT key, value FROM meta")))
        while (q.next())
            meta.insert(q.value(0).toString(), q.value(1).toLongLong());
    q.finish();
    if (!_openStore()) {
        _building = false;
        _complete = false;
        return;
    }
    qint64 maxRow = 0, maxTopic = 0;
    {
        QMutexLocker gate(_readGate());
        QSqlQuery s(_store);
        if (s.exec(QStringLiteral("SELECT (SELECT max(rowid) FROM comments), (SELECT max(id) FROM topics)")) && s.next()) {
            maxRow = s.value(0).toLongLong();
            maxTopic = s.value(1).toLongLong();
        }
        s.finish();
    }
    _complete = meta.value(QStringLiteral("complete")) == 1;
    _catchUpTop = _catchUpTitles = 0;
    if (!meta.contains(QStringLiteral("top"))) { // a new file: everything
        _top = _cursor = maxRow + 1;
        _floor = 0;
        _titlesBelow = maxTopic + 1;
        _complete = false;
    } else if (_complete) { // rows stored after the last run's notes (a crash) are caught up
        const qint64 seen = meta.value(QStringLiteral("top"));
        _floor = seen - 1;
        _top = _cursor = std::max(seen, maxRow + 1);
        _titlesBelow = 0;
        _complete = _top - 1 <= _floor;
    } else {
        _top = meta.value(QStringLiteral("top"));
        _cursor = meta.value(QStringLiteral("cursor"));
        _floor = meta.value(QStringLiteral("floor"));
        _titlesBelow = meta.value(QStringLiteral("titles_below"));
        // What an earlier run stored after this build began reached the
        // index only as notes, which a run that stopped (a full disk) or
        // crashed may have lost: once the build is done, those rows and
        // the titles are read again.
        if (maxRow + 1 > _top) {
            _catchUpTop = maxRow + 1;
            _catchUpTitles = maxTopic + 1;
        }
    }
    _building = !_complete;
}

void ArchiveIndexWorker::_saveBuildState()
{
    QSqlQuery &q = _stmt(QStringLiteral("INSERT INTO meta (key, value) VALUES (?, ?) "
                                        "ON CONFLICT (key) DO UPDATE SET value = excluded.value"));
    const std::pair<const char *, qint64> values[] = {
        {"top", _top}, {"cursor", _cursor}, {"floor", _floor}, {"titles_below", _titlesBelow}, {"complete", _complete ? 1 : 0}};
    for (const auto &[key, value] : values) {
        q.bindValue(0, QString::fromLatin1(key));
        q.bindValue(1, value);
        if (!_exec(q))
            return;
    }
}

// ---- index writes

std::optional<ArchiveIndexWorker::Doc> ArchiveIndexWorker::_doc(qint64 id, bool *ok)
{
    QSqlQuery &q = _stmt(QStringLiteral("SELECT body, name, clipped, label FROM docs WHERE id = ?"));
    q.bindValue(0, id);
    *ok = _exec(q);
    if (!*ok || !q.next()) {
        q.finish();
        return std::nullopt;
    }
    Doc d{q.value(0).toString(), q.value(1).toString(), q.value(2).toBool(), q.value(3).toLongLong()};
    q.finish();
    return d;
}

bool ArchiveIndexWorker::_writeTokens(qint64 id, const Doc &doc, bool remove)
{
    const QString text = indexedText(doc.name, doc.body);
    QSqlQuery &pairs = _stmt(remove ? QStringLiteral("INSERT INTO pairs (pairs, rowid, t) VALUES ('delete', ?, ?)")
                                    : QStringLiteral("INSERT INTO pairs (rowid, t) VALUES (?, ?)"));
    pairs.bindValue(0, id);
    pairs.bindValue(1, archivetext::pairTokens(text));
    if (!_exec(pairs))
        return false;
    QSqlQuery &chars = _stmt(remove ? QStringLiteral("INSERT INTO chars (chars, rowid, t) VALUES ('delete', ?, ?)")
                                    : QStringLiteral("INSERT INTO chars (rowid, t) VALUES (?, ?)"));
    chars.bindValue(0, id);
    chars.bindValue(1, archivetext::charTokens(text));
    return _exec(chars);
}

bool ArchiveIndexWorker::_indexDoc(qint64 id, const Doc &doc)
{
    bool ok = false;
    const std::optional<Doc> old = _doc(id, &ok);
    if (!ok)
        return false;
    if (old && old->body == doc.body && old->name == doc.name) {
        if (old->clipped == doc.clipped && old->label == doc.label)
            return true;
        QSqlQuery &q = _stmt(QStringLiteral("UPDATE docs SET clipped = ?, label = ? WHERE id = ?"));
        q.bindValue(0, doc.clipped ? 1 : 0);
        q.bindValue(1, doc.label);
        q.bindValue(2, id);
        return _exec(q);
    }
    if (old && !_writeTokens(id, *old, true))
        return false;
    QSqlQuery &q = _stmt(QStringLiteral("INSERT OR REPLACE INTO docs (id, body, name, clipped, label) VALUES (?, coalesce(?, ''), coalesce(?, ''), ?, ?)"));
    q.bindValue(0, id);
    q.bindValue(1, doc.body);
    q.bindValue(2, doc.name);
    q.bindValue(3, doc.clipped ? 1 : 0);
    q.bindValue(4, doc.label);
    return _exec(q) && _writeTokens(id, doc, false);
}

bool ArchiveIndexWorker::_removeDoc(qint64 id)
{
    bool ok = false;
    const std::optional<Doc> old = _doc(id, &ok);
    if (!ok)
        return false;
    if (!old)
        return true;
    QSqlQuery &q = _stmt(QStringLiteral("DELETE FROM docs WHERE id = ?"));
    q.bindValue(0, id);
    return _writeTokens(id, *old, true) && _exec(q);
}

bool ArchiveIndexWorker::_indexRow(const StoreRow &row)
{
    if (!fits(row.topicId, row.number) || row.number == 0)
        return true; // outside what an id can name: left out of the index
    ++_pendingRows;
    // A memo is searchable while its comment is clipped: that is where it is
    // shown. Written before its comment, whose id is the next one up.
    const qint64 memoId = docId(row.topicId, row.number, true);
    if (!(row.clipped && !row.memo.isEmpty() ? _indexDoc(memoId, Doc{row.memo, QString(), true, row.label})
                                             : _removeDoc(memoId)))
        return false;
    return _indexDoc(docId(row.topicId, row.number, false), Doc{row.body, row.name, row.clipped, row.label});
}

bool ArchiveIndexWorker::_removeRowDocs(qint64 topicId, qint64 number)
{
    if (!fits(topicId, number))
        return true;
    return _removeDoc(docId(topicId, number, true)) && _removeDoc(docId(topicId, number, false));
}

// ---- store reads

std::optional<QList<ArchiveIndexWorker::StoreRow>> ArchiveIndexWorker::_readRows(const QString &where,
                                                                                 const QVariantList &binds)
{
    if (!_openStore())
        return std::nullopt;
    QSqlQuery &q = _storeStmt(QStringLiteral("SELECT topic_id, number, body, name, is_clipped, clip_memo, label_id, rowid "
                                             "FROM comments WHERE ") + where);
    QMutexLocker gate(_readGate());
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds[i]);
    QList<StoreRow> rows;
    bool ok = q.exec();
    if (ok) {
        while (q.next())
            rows.append(StoreRow{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString(),
                                 q.value(3).toString(), q.value(4).toBool(), q.value(5).toString(),
                                 q.value(6).toLongLong(), q.value(7).toLongLong()});
        ok = !q.lastError().isValid(); // a step that failed ends the rows early
    }
    if (!ok)
        qCWarning(lumieIndexLog).noquote() << "❌ archive index cannot read the store:" << q.lastError().text();
    q.finish();
    if (!ok)
        return std::nullopt;
    return rows;
}

bool ArchiveIndexWorker::_applyNotes(const StoreChanges &changes)
{
    if (!_openStore() || !_begin())
        return false;
    for (qint64 topicId : changes.removedTopics) {
        // What is left of the topic in the store (its clips) stays; the rest goes.
        if (!fits(topicId, 0))
            continue;
        const auto left = _readRows(QStringLiteral("topic_id = ?"), {topicId});
        if (!left)
            continue; // unread: nothing is taken out on a guess
        QSet<qint64> kept;
        for (const StoreRow &row : *left)
            kept.insert(row.number);
        QSqlQuery &q = _stmt(QStringLiteral("SELECT id FROM docs WHERE id >= ? AND id < ? ORDER BY id"));
        q.bindValue(0, firstId(topicId));
        q.bindValue(1, lastId(topicId)); // the title stays
        if (!_exec(q))
            return false;
        QList<qint64> gone;
        while (q.next())
            if (!kept.contains(numberOf(q.value(0).toLongLong())))
                gone.append(q.value(0).toLongLong());
        q.finish();
        for (qint64 id : gone)
            if (!_removeDoc(id))
                return false;
    }
    // Comments: each written row is read back as stored (an upsert keeps a stored name).
    // In the order of their ids (newest topic first, a topic's rows from
    // its last), so the full-text tables keep the whole batch in memory.
    std::map<qint64, QSet<qint64>, std::greater<>> byTopic;
    for (const auto &[topicId, number] : changes.comments)
        byTopic[topicId].insert(number);
    for (auto it = byTopic.cbegin(); it != byTopic.cend(); ++it) {
        QList<qint64> numbers(it->second.cbegin(), it->second.cend());
        std::sort(numbers.begin(), numbers.end(), std::greater<>());
        const auto rows = _readRows(QStringLiteral("topic_id = ? AND number BETWEEN ? AND ? ORDER BY number DESC"),
                                    {it->first, numbers.back(), numbers.front()});
        if (!rows)
            continue; // unread: the index keeps what it had
        QSet<qint64> present;
        for (const StoreRow &row : *rows) {
            if (!it->second.contains(row.number))
                continue;
            present.insert(row.number);
            if (!_indexRow(row))
                return false;
        }
        for (qint64 number : numbers)
            if (!present.contains(number) && !_removeRowDocs(it->first, number))
                return false;
    }
    for (qint64 topicId : changes.topics) {
        if (!fits(topicId, 0))
            continue;
        QString title;
        bool found = false;
        {
            QSqlQuery &q = _storeStmt(QStringLiteral("SELECT title FROM topics WHERE id = ?"));
            QMutexLocker gate(_readGate());
            q.bindValue(0, topicId);
            if (q.exec() && q.next()) {
                title = q.value(0).toString();
                found = true;
            }
            q.finish();
        }
        if (found ? !_indexDoc(docId(topicId, 0, false), Doc{title, QString(), false, 0}) : !_removeDoc(docId(topicId, 0, false)))
            return false;
    }
    for (qint64 label : changes.deletedLabels) {
        QSqlQuery &q = _stmt(QStringLiteral("UPDATE docs SET label = 0 WHERE clipped = 1 AND label = ?"));
        q.bindValue(0, label);
        if (!_exec(q))
            return false;
    }
    return true;
}

bool ArchiveIndexWorker::_buildChunk()
{
    if (!_openStore())
        return false;
    if (!_begin())
        return false;
    if (_titlesBelow > 0) {
        QList<std::pair<qint64, QString>> titles;
        {
            QSqlQuery &q = _storeStmt(QStringLiteral("SELECT id, title FROM topics WHERE id < ? ORDER BY id DESC LIMIT %1").arg(chunkRows));
            QMutexLocker gate(_readGate());
            q.bindValue(0, _titlesBelow);
            if (q.exec())
                while (q.next())
                    titles.append({q.value(0).toLongLong(), q.value(1).toString()});
            q.finish();
        }
        for (const auto &[id, title] : titles) {
            if (!fits(id, 0))
                continue;
            ++_pendingRows;
            if (!_indexDoc(docId(id, 0, false), Doc{title, QString(), false, 0}))
                return false;
        }
        _titlesBelow = titles.size() < chunkRows ? 0 : titles.back().first;
    } else if (_cursor - 1 > _floor) {
        const auto rows = _readRows(QStringLiteral("rowid < ? AND rowid > ? ORDER BY rowid DESC LIMIT %1").arg(chunkRows),
                                    {_cursor, _floor});
        if (!rows) {
            _buildAfter = QDeadlineTimer(1000); // the store could not be read: the same rows again in a moment
            return true;
        }
        // Most recently stored first is, on the whole, newest topic first;
        // inside a chunk the ids are put in order.
        QList<const StoreRow *> ordered;
        ordered.reserve(rows->size());
        for (const StoreRow &row : *rows)
            ordered.append(&row);
        std::sort(ordered.begin(), ordered.end(), [](const StoreRow *a, const StoreRow *b) {
            return std::make_pair(a->topicId, a->number) > std::make_pair(b->topicId, b->number);
        });
        for (const StoreRow *row : ordered)
            if (!_indexRow(*row))
                return false;
        _cursor = rows->size() < chunkRows ? _floor + 1 : rows->back().rowid;
    }
    if (_titlesBelow == 0 && _cursor - 1 <= _floor) {
        if (_catchUpTop > _top) {
            _floor = _top - 1;
            _top = _cursor = _catchUpTop;
            _titlesBelow = _catchUpTitles;
        } else {
            _complete = true;
        }
        _catchUpTop = 0;
    }
    _saveBuildState();
    if (_complete || _pendingRows >= (commitRowsLimit > 0 ? commitRowsLimit.load() : commitRows)) {
        if (!_commit())
            return false;
    }
    if (_complete) {
        _building = false;
        // The build's log goes back into the file, and the log to nothing.
        QSqlQuery(_index).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    _report();
    return true;
}
