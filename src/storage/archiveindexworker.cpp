#include "storage/archiveindexworker.h"

#include "storage/archiveindexdocs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QVariant>

#include <atomic>

Q_LOGGING_CATEGORY(lumieIndexLog, "lumie.index")

using namespace archivedocs;

namespace {

const char *const tokenizer = "tokenize = \"unicode61 remove_diacritics 0 categories 'L* N* Co'\"";

QString connectionName(const char *role)
{
    static std::atomic<int> counter{0};
    return QStringLiteral("lumie-archive-%1-%2").arg(QLatin1String(role)).arg(++counter);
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
