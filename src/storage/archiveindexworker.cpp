#include "storage/archiveindexworker.h"

#include "core/archivetext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlError>
#include <QVariant>

#include <atomic>
#include <functional>
#include <map>

Q_LOGGING_CATEGORY(lumieIndexLog, "lumie.index")

namespace {

// A document's id orders the archive as the board numbers it, newest
// first: topic, then comment (0, the title, last), a comment's clip memo
// just before it; counted down from idBase, so newest first is the smallest
// id first. That is the order a full-text table reads fastest, and the
// order it writes fastest: it keeps tokens in memory only while ids rise,
// and a build takes the newest rows first.
constexpr int numberBits = 23;
constexpr qint64 maxTopicId = qint64(1) << 38;
constexpr qint64 idBase = qint64(1) << 62; // even: an id's lowest bit still says "memo"
constexpr int maxNumber = (1 << numberBits) - 1;

qint64 docId(qint64 topicId, qint64 number, bool memo)
{
    return idBase - ((topicId << 24) | (qint64(number) << 1) | (memo ? 1 : 0));
}
bool fits(qint64 topicId, qint64 number) { return topicId >= 0 && topicId < maxTopicId && number >= 0 && number <= maxNumber; }
qint64 topicOf(qint64 id) { return (idBase - id) >> 24; }
int numberOf(qint64 id) { return int(((idBase - id) >> 1) & maxNumber); }
bool isMemo(qint64 id) { return id & 1; }
// Every id of a topic: its title, comments and memos.
qint64 firstId(qint64 topicId) { return docId(topicId, maxNumber, true); }
qint64 lastId(qint64 topicId) { return docId(topicId, 0, false); }

constexpr int chunkRows = 1000;     // rows read from the store at a time
constexpr int commitRows = 50000;   // rows indexed per transaction during a build
constexpr int pendingBytes = 48 << 20; // tokens a full-text table holds in memory before it writes a segment
constexpr int maxScanned = 20000;   // candidates checked per search before giving up on more
constexpr int walLimitBytes = 8 << 20; // what the index's log keeps between transactions

const char *const tokenizer = "tokenize = \"unicode61 remove_diacritics 0 categories 'L* N* Co'\"";

QString connectionName(const char *role)
{
    static std::atomic<int> counter{0};
    return QStringLiteral("lumie-archive-%1-%2").arg(QLatin1String(role)).arg(++counter);
}

QString indexedText(const QString &name, const QString &body)
{
    return archivetext::normalise(name) + QLatin1Char('\n') + archivetext::normalise(body);
}

} // namespace

ArchiveIndexWorker::ArchiveIndexWorker(ArchiveIndex *owner, QString indexPath, QString storePath,
                                       std::shared_ptr<QMutex> storeGate, int buildDelayMs)
    : _owner(owner), _indexPath(std::move(indexPath)), _storePath(std::move(storePath)), _gate(std::move(storeGate)),
      _buildAfter(buildDelayMs)
{
}

ArchiveIndexWorker::~ArchiveIndexWorker() { stop(); }

void ArchiveIndexWorker::post(quint64 id, const ArchiveIndex::Request &request)
{
    QMutexLocker lock(&_mutex);
    _request = std::make_pair(id, request); // an older search not yet started is moot
    _wake.wakeOne();
}

void ArchiveIndexWorker::post(const StoreChanges &changes)
{
    QMutexLocker lock(&_mutex);
    _notes.append(changes);
    _wake.wakeOne();
}

void ArchiveIndexWorker::stop()
{
    {
        QMutexLocker lock(&_mutex);
        _stop = true;
        _wake.wakeOne();
    }
    wait();
}

void ArchiveIndexWorker::waitUntilIdle()
{
    QMutexLocker lock(&_mutex);
    while (isRunning() && (_busy || _request || !_notes.isEmpty() || (_building && !_stopped)))
        _idle.wait(&_mutex, 50);
}

// ---- connections

QSqlQuery &ArchiveIndexWorker::_stmt(const QString &sql)
{
    auto it = _statements.find(sql);
    if (it == _statements.end()) {
        QSqlQuery q(_index);
        q.setForwardOnly(true);
        q.prepare(sql); // a failed prepare fails at exec, where it is classified
        it = _statements.insert(sql, std::move(q));
    }
    return *it;
}

QSqlQuery &ArchiveIndexWorker::_storeStmt(const QString &sql)
{
    auto it = _storeStatements.find(sql);
    if (it == _storeStatements.end()) {
        QSqlQuery q(_store);
        q.setForwardOnly(true);
        q.prepare(sql);
        it = _storeStatements.insert(sql, std::move(q));
    }
    return *it;
}

QMutex *ArchiveIndexWorker::_readGate()
{
    // In write-ahead logging a read never holds up the store's writer; in any
    // other journal mode a reader's lock would, so it waits for the gate.
    // Asked until it holds (the store switches when it first opens); a
    // connection knows the mode once it has read the file, under the gate.
    if (!_storeWal && _store.isOpen()) {
        QMutexLocker gate(_gate.get());
        QSqlQuery q(_store);
        _storeWal = q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && q.next()
                    && q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next()
                    && q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
    }
    return _storeWal ? nullptr : _gate.get();
}

ArchiveIndexWorker::Failure ArchiveIndexWorker::_classify(const QSqlQuery &q) const
{
    const QString code = q.lastError().nativeErrorCode();
    const int primary = code.toInt() & 0xFF;
    if (primary == 11 || primary == 26) // SQLITE_CORRUPT, SQLITE_NOTADB
        return Failure::Corrupt;
    if (primary == 13) // SQLITE_FULL
        return Failure::Full;
    return Failure::Other;
}

bool ArchiveIndexWorker::_exec(QSqlQuery &q)
{
    if (q.exec())
        return true;
    const QString detail = q.lastError().text();
    const Failure failure = _classify(q);
    q.finish();
    _handle(failure, detail);
    return false;
}

bool ArchiveIndexWorker::_openStore()
{
    if (_store.isOpen())
        return true;
    if (!QFileInfo::exists(_storePath))
        return false; // not created yet: the build waits for it
    if (_storeName.isEmpty())
        _storeName = connectionName("store");
    _store = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _storeName);
    _store.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    _store.setDatabaseName(_storePath);
    if (!_store.open()) {
        qCWarning(lumieIndexLog).noquote() << "❌ archive index cannot read the store:" << _store.lastError().text();
        return false;
    }
    return true;
}

bool ArchiveIndexWorker::_openIndex()
{
    if (_indexName.isEmpty())
        _indexName = connectionName("index");
    _index = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _indexName);
    _index.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=200"));
    _index.setDatabaseName(_indexPath);
    QDir().mkpath(QFileInfo(_indexPath).absolutePath());
    if (!_index.open())
        return false;
    QSqlQuery q(_index);
    // A new file keeps its text as the toolkit holds it: Japanese takes two
    // bytes a character instead of three, and nothing is converted on the
    // way in or out (an existing file keeps its encoding).
    if (!q.exec(QStringLiteral("PRAGMA encoding = 'UTF-16le'")))
        return false;
    // Derived data: a lost last transaction is indexed again, never a broken file.
    // A build transaction grows the log to a few hundred megabytes; the
    // limit gives that back at the next checkpoint instead of keeping it.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !q.exec(QStringLiteral("PRAGMA synchronous = NORMAL"))
        || !q.exec(QStringLiteral("PRAGMA journal_size_limit = %1").arg(walLimitBytes)))
        return false;
    if (const int pages = pageLimit; pages > 0 && !q.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)))
        return false;
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next())
        return false;
    const bool fresh = q.value(0).toInt() == 0;
    q.finish();
    if (fresh) {
        const QString tok = QString::fromLatin1(tokenizer);
        const QStringList create = {
            QStringLiteral("CREATE TABLE meta (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID"),
            QStringLiteral("CREATE TABLE docs (id INTEGER PRIMARY KEY, body TEXT NOT NULL, name TEXT NOT NULL, "
                           "clipped INTEGER NOT NULL, label INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX docs_clips ON docs (id) WHERE clipped = 1"),
            QStringLiteral("CREATE VIRTUAL TABLE pairs USING fts5(t, content = '', %1)").arg(tok),
            QStringLiteral("CREATE VIRTUAL TABLE chars USING fts5(t, content = '', detail = 'none', columnsize = 0, %1)").arg(tok),
            // A build's transaction becomes one segment of each table, not
            // one per megabyte of pending tokens: far fewer merges, and fewer
            // segments for a query to look into.
            QStringLiteral("INSERT INTO pairs (pairs, rank) VALUES ('hashsize', %1)").arg(pendingBytes),
            QStringLiteral("INSERT INTO chars (chars, rank) VALUES ('hashsize', %1)").arg(pendingBytes),
            QStringLiteral("INSERT INTO meta (key, value) VALUES ('layout', %1)").arg(ArchiveIndex::layoutVersion),
        };
        if (!q.exec(QStringLiteral("BEGIN")))
            return false;
        for (const QString &sql : create)
            if (!q.exec(sql)) {
                q.exec(QStringLiteral("ROLLBACK"));
                return false;
            }
        if (!q.exec(QStringLiteral("COMMIT")))
            return false;
        return true;
    }
    if (!q.exec(QStringLiteral("SELECT value FROM meta WHERE key = 'layout'")) || !q.next())
        return false;
    const bool current = q.value(0).toInt() == ArchiveIndex::layoutVersion;
    q.finish();
    // A cheap look at the last page of every table: a file cut short fails
    // here, not mid-search. The full-text tables are read through their own
    // tables (a contentless one cannot be scanned).
    for (const char *look : {"docs ORDER BY id", "pairs_data ORDER BY id", "pairs_idx ORDER BY segid",
                             "chars_data ORDER BY id", "chars_idx ORDER BY segid"})
        if (!q.exec(QStringLiteral("SELECT * FROM %1 DESC LIMIT 1").arg(QLatin1String(look))))
            return false;
    q.finish();
    return current;
}

void ArchiveIndexWorker::_closeIndex()
{
    _statements.clear();
    _inTransaction = false;
    if (_index.isValid()) {
        _index.close();
        _index = QSqlDatabase();
        QSqlDatabase::removeDatabase(_indexName);
    }
}

void ArchiveIndexWorker::_setAside()
{
    _closeIndex();
    const QString aside = _indexPath + QStringLiteral(".corrupt");
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(aside + QLatin1String(suffix));
    if (QFileInfo::exists(_indexPath) && !QFile::rename(_indexPath, aside))
        QFile::remove(_indexPath);
    for (const char *suffix : {"-wal", "-shm"})
        QFile::remove(_indexPath + QLatin1String(suffix));
    _rebuilt = true;
    qCWarning(lumieIndexLog).noquote() << "⚠️ archive index set aside, rebuilding:" << QDir::toNativeSeparators(_indexPath);
}

// ---- transactions and failures

bool ArchiveIndexWorker::_begin()
{
    if (_inTransaction)
        return true;
    if (!_exec(_stmt(QStringLiteral("BEGIN"))))
        return false;
    _inTransaction = true;
    return true;
}

bool ArchiveIndexWorker::_commit()
{
    if (!_inTransaction)
        return true;
    _inTransaction = false;
    _pendingRows = 0;
    if (_exec(_stmt(QStringLiteral("COMMIT"))))
        return true;
    QSqlQuery(_index).exec(QStringLiteral("ROLLBACK"));
    return false;
}

void ArchiveIndexWorker::_handle(Failure failure, const QString &detail)
{
    if (_inTransaction) {
        _inTransaction = false;
        QSqlQuery(_index).exec(QStringLiteral("ROLLBACK"));
    }
    if (failure == Failure::Corrupt) {
        _setAside();
        if (_openIndex()) {
            _loadBuildState();
        } else {
            _stopped = true;
        }
    } else {
        // A full disk or a failing file: stop for this run; the next start carries on.
        _stopped = true;
        const QString message = failure == Failure::Full
            ? QStringLiteral("ディスクの空き容量が足りないため、索引の作成を中断しました")
            : QStringLiteral("索引を更新できません: ") + detail;
        {
            QMutexLocker lock(&_owner->_progressMutex);
            _owner->_progress.failure = message;
        }
        QMetaObject::invokeMethod(_owner, [owner = _owner, message] { emit owner->failed(message); }, Qt::QueuedConnection);
    }
    qCWarning(lumieIndexLog).noquote() << "❌ archive index:" << detail;
    _report();
}

// ---- build state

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

void ArchiveIndexWorker::_report()
{
    ArchiveIndex::Progress p;
    {
        QMutexLocker lock(&_owner->_progressMutex);
        p = _owner->_progress;
    }
    ArchiveIndex::Progress now = p;
    now.complete = _complete;
    now.rebuilt = _rebuilt;
    const qint64 span = std::max<qint64>(1, _top - 1 - _floor);
    now.percent = _complete ? 100 : int(std::clamp<qint64>((_top - _cursor) * 100 / span, 0, 99));
    if (now.percent == p.percent && now.complete == p.complete && now.rebuilt == p.rebuilt)
        return;
    {
        QMutexLocker lock(&_owner->_progressMutex);
        _owner->_progress.percent = now.percent;
        _owner->_progress.complete = now.complete;
        _owner->_progress.rebuilt = now.rebuilt;
    }
    QMetaObject::invokeMethod(_owner, [owner = _owner] { emit owner->progressChanged(); }, Qt::QueuedConnection);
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

// ---- searching

void ArchiveIndexWorker::_answer(quint64 id, const ArchiveIndex::Request &request)
{
    ArchiveIndex::Result result;
    result.requestId = id;
    const archivetext::Query query = archivetext::parseQuery(request.text);
    result.words = query.words;
    result.truncated = query.truncated;
    auto deliver = [&] {
        QMetaObject::invokeMethod(_owner, [owner = _owner, result] { emit owner->resultReady(result); }, Qt::QueuedConnection);
    };
    if (query.isEmpty() || !_index.isOpen()) {
        deliver();
        return;
    }
    struct Found {
        qint64 id;
        Doc doc;
    };
    QList<Found> found;
    QHash<qint64, int> counted; // hits per topic, where the whole scope was read
    const int limit = std::max(1, request.limit);
    auto matches = [&](const Doc &d) { return archivetext::containsAll(indexedText(d.name, d.body), query.words); };

    const QString pairs = archivetext::pairExpression(query.words);
    const QString chars = archivetext::charExpression(query.words);
    const QString table = pairs.isEmpty() ? QStringLiteral("chars") : QStringLiteral("pairs");
    const QString expression = pairs.isEmpty() ? chars : pairs;
    if (request.scope == ArchiveIndex::Scope::All) {
        // The index's answer streams in the asked order; the first `limit`
        // that the stored text confirms are taken.
        QSqlQuery &q = _stmt(QStringLiteral("SELECT d.id, d.body, d.name, d.clipped, d.label FROM %1 f JOIN docs d ON d.id = f.rowid "
                                            "WHERE %1 MATCH ? ORDER BY %2")
                                 .arg(table, request.order == ArchiveIndex::Order::Relevance ? QStringLiteral("f.rank")
                                                                                              : QStringLiteral("f.rowid")));
        q.bindValue(0, expression);
        if (!_exec(q)) {
            result.error = QStringLiteral("検索できませんでした");
            deliver();
            return;
        }
        // Pairs are exact: only one-character words of a mixed query need a look at the text.
        const bool check = !pairs.isEmpty() && !chars.isEmpty();
        for (int scanned = 0; found.size() < limit && scanned < maxScanned && q.next(); ++scanned) {
            const Doc d{q.value(1).toString(), q.value(2).toString(), q.value(3).toBool(), q.value(4).toLongLong()};
            if (!check || matches(d))
                found.append({q.value(0).toLongLong(), d});
        }
        q.finish();
    } else {
        QString sql = QStringLiteral("SELECT id, body, name, clipped, label FROM docs WHERE clipped = 1");
        if (request.scope == ArchiveIndex::Scope::Memos)
            sql += QStringLiteral(" AND (id & 1) = 1");
        if (request.labelId >= 0)
            sql += QStringLiteral(" AND label = ?");
        sql += QStringLiteral(" ORDER BY id");
        QSqlQuery &q = _stmt(sql);
        if (request.labelId >= 0)
            q.bindValue(0, request.labelId);
        if (!_exec(q)) {
            result.error = QStringLiteral("検索できませんでした");
            deliver();
            return;
        }
        while (q.next()) {
            const Doc d{q.value(1).toString(), q.value(2).toString(), q.value(3).toBool(), q.value(4).toLongLong()};
            if (!matches(d))
                continue;
            const qint64 docIdValue = q.value(0).toLongLong();
            ++counted[topicOf(docIdValue)];
            if (found.size() < limit)
                found.append({docIdValue, d});
        }
        q.finish();
    }

    // Grouped by topic in the order of their first hit.
    QHash<qint64, int> groupAt;
    for (const Found &f : found) {
        const qint64 topicId = topicOf(f.id);
        auto at = groupAt.constFind(topicId);
        if (at == groupAt.cend()) {
            ArchiveIndex::Group g;
            g.topicId = topicId;
            result.groups.append(g);
            at = groupAt.insert(topicId, int(result.groups.size()) - 1);
        }
        ArchiveIndex::Hit hit;
        hit.topicId = topicId;
        hit.number = numberOf(f.id);
        hit.memo = isMemo(f.id);
        hit.name = f.doc.name;
        hit.clipped = f.doc.clipped;
        hit.labelId = f.doc.label;
        const archivetext::Snippet s = archivetext::snippet(f.doc.body, query.words);
        hit.snippet = s.text;
        hit.marks = s.marks;
        result.groups[*at].hits.append(hit);
        ++result.hitCount;
    }
    // What only the store knows: posting times, clip marks, titles, when
    // last read. Two look-ups for the whole answer, the ids handed over as
    // a JSON list: one statement per hit cost more than the search.
    if (_openStore() && !result.groups.isEmpty()) {
        QHash<qint64, ArchiveIndex::Group *> groups;
        QHash<std::pair<qint64, qint64>, QList<ArchiveIndex::Hit *>> hits; // a comment and its memo share a row
        QString topicIds, commentKeys;
        for (ArchiveIndex::Group &g : result.groups) {
            groups.insert(g.topicId, &g);
            topicIds += (topicIds.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(g.topicId);
            for (ArchiveIndex::Hit &h : g.hits) {
                if (h.number == 0)
                    continue;
                QList<ArchiveIndex::Hit *> &at = hits[{h.topicId, h.number}];
                if (at.isEmpty())
                    commentKeys += QStringLiteral("%1[%2,%3]")
                                       .arg(commentKeys.isEmpty() ? QString() : QStringLiteral(","))
                                       .arg(h.topicId)
                                       .arg(h.number);
                at.append(&h);
            }
        }
        QSqlQuery &topic = _storeStmt(QStringLiteral("SELECT id, title, last_viewed_at, comment_count, posted_at FROM topics "
                                                     "WHERE id IN (SELECT value FROM json_each(?))"));
        QSqlQuery &comment = _storeStmt(QStringLiteral(
            "SELECT c.topic_id, c.number, c.posted_at, c.is_clipped, c.label_id, c.clip_memo, c.name FROM json_each(?) k "
            "JOIN comments c ON c.topic_id = json_extract(k.value, '$[0]') AND c.number = json_extract(k.value, '$[1]')"));
        QMutexLocker gate(_readGate());
        topic.bindValue(0, QStringLiteral("[%1]").arg(topicIds));
        if (topic.exec())
            while (topic.next())
                if (ArchiveIndex::Group *g = groups.value(topic.value(0).toLongLong())) {
                    g->title = topic.value(1).toString();
                    if (!topic.value(2).isNull())
                        g->lastViewedAt = QDateTime::fromSecsSinceEpoch(topic.value(2).toLongLong());
                    g->commentCount = topic.value(3).toLongLong();
                    g->postedAt = topic.value(4).toString();
                }
        topic.finish();
        if (!hits.isEmpty()) {
            comment.bindValue(0, QStringLiteral("[%1]").arg(commentKeys));
            if (comment.exec())
                while (comment.next())
                    for (ArchiveIndex::Hit *h : hits.value({comment.value(0).toLongLong(), comment.value(1).toLongLong()})) {
                        h->postedAt = comment.value(2).toString();
                        h->clipped = comment.value(3).toBool();
                        h->labelId = comment.value(4).toLongLong();
                        h->clipMemo = comment.value(5).toString();
                        if (h->memo)
                            h->name = comment.value(6).toString();
                    }
            comment.finish();
        }
    }
    if (request.scope != ArchiveIndex::Scope::All) {
        for (ArchiveIndex::Group &g : result.groups)
            g.hitCount = counted.value(g.topicId);
        deliver();
        return;
    }
    for (ArchiveIndex::Group &g : result.groups)
        g.hitCount = int(g.hits.size());
    result.final = false;
    deliver();
    {
        QMutexLocker lock(&_mutex);
        if (_request)
            return; // a newer search: its hits matter more than these counts
    }
    for (ArchiveIndex::Group &g : result.groups) {
        QSqlQuery &q = _stmt(QStringLiteral("SELECT count(*) FROM %1 WHERE %1 MATCH ? AND rowid BETWEEN ? AND ?").arg(table));
        q.bindValue(0, expression);
        q.bindValue(1, firstId(g.topicId));
        q.bindValue(2, lastId(g.topicId));
        if (_exec(q) && q.next())
            g.hitCount = std::max(q.value(0).toInt(), int(g.hits.size()));
        q.finish();
    }
    result.final = true;
    deliver();
}

// ---- the loop

void ArchiveIndexWorker::run()
{
    if (!_openIndex()) {
        _setAside();
        if (!_openIndex()) {
            _stopped = true;
            _handle(Failure::Other, _index.lastError().text());
        }
    }
    if (!_stopped)
        _loadBuildState();
    _report();
    for (;;) {
        std::optional<std::pair<quint64, ArchiveIndex::Request>> request;
        StoreChanges notes;
        bool build = false;
        {
            QMutexLocker lock(&_mutex);
            for (;;) {
                if (_stop)
                    break;
                if (_request || !_notes.isEmpty())
                    break;
                if (_building && !_stopped && _buildAfter.hasExpired()) {
                    build = true;
                    break;
                }
                // Going idle: what is indexed is committed first.
                if (_inTransaction) {
                    lock.unlock();
                    _commit();
                    lock.relock();
                    continue;
                }
                _busy = false;
                _idle.wakeAll();
                // Wakes now and then so a store created later starts the build.
                const bool waitingToBuild = _building && !_stopped;
                _wake.wait(&_mutex, waitingToBuild ? QDeadlineTimer(_buildAfter)
                                    : QDeadlineTimer(_store.isOpen() || _stopped ? 60000 : 500));
                if (!_store.isOpen() && !_stopped && !_stop) {
                    lock.unlock();
                    if (_openStore() && !_complete && !_building)
                        _loadBuildState();
                    lock.relock();
                }
            }
            if (_stop)
                break;
            _busy = true;
            request.swap(_request);
            if (!request) {
                notes = _notes;
                _notes.clear();
            }
        }
        if (request) {
            _answer(request->first, request->second);
        } else if (!notes.isEmpty()) {
            if (!_stopped && _applyNotes(notes) && !_building)
                _commit();
        } else if (build) {
            if (!_buildChunk() && !_stopped && !_store.isOpen())
                _building = false; // no store yet: picked up when it appears
        }
    }
    _commit();
    _closeIndex();
    _storeStatements.clear();
    if (_store.isValid()) {
        _store.close();
        _store = QSqlDatabase();
        QSqlDatabase::removeDatabase(_storeName);
    }
    QMutexLocker lock(&_mutex);
    _busy = false;
    _idle.wakeAll();
}
