#include "storage/topicstatestore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QCoreApplication>
#include <QMutex>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>
#include <QWaitCondition>

#include <atomic>

Q_LOGGING_CATEGORY(lumieTopicStateLog, "lumie.prefs.topics")

namespace {

constexpr QLatin1String kPrefixes[] = {QLatin1String("scroll_frac_"), QLatin1String("scroll_"),
                                       QLatin1String("blocked_comments_")};

const QString kCreate = QStringLiteral("CREATE TABLE IF NOT EXISTS topic_state ("
                                       "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value TEXT NOT NULL"
                                       ") WITHOUT ROWID");
const QString kSelect = QStringLiteral("SELECT kind, value FROM topic_state WHERE key = ?");
const QString kUpsert = QStringLiteral("INSERT INTO topic_state (key, kind, value) VALUES (?, ?, ?) "
                                       "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
const QString kInsertIfAbsent = QStringLiteral("INSERT OR IGNORE INTO topic_state (key, kind, value) VALUES (?, ?, ?)");

// The value column is NOT NULL: a null text (an empty list or draft made
// from nothing) is kept as the empty text it means, not refused as NULL.
QString storedText(const QString &text) { return text.isNull() ? QStringLiteral("") : text; }

const QString kDelete = QStringLiteral("DELETE FROM topic_state WHERE key = ?");

QString uniqueConnectionName(const char *role)
{
    static std::atomic<int> counter{0};
    return QStringLiteral("lumie-topic-state-%1-%2").arg(QLatin1String(role)).arg(++counter);
}

bool runSql(QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    *error = q.lastError().text();
    return false;
}

// Stores with a writer thread: the application's end stops them while Qt
// (threads, the SQL drivers) is still up; a store left to static
// destruction would otherwise stop its thread after that.
// Neither is ever destroyed: a store held in a static may outlive any other static.
QBasicMutex registryMutex;
QSet<TopicStateStore *> &registry()
{
    static auto *stores = new QSet<TopicStateStore *>;
    return *stores;
}

} // namespace

// Commits queued writes on a thread of its own, one transaction per batch.
// A key written twice before its batch starts is written once, last value.
class TopicStateStore::Writer : public QThread {
public:
    explicit Writer(QString filePath) : _filePath(std::move(filePath)) {}

    // answer, when given, is called on this thread with whether the batch
    // holding the value was committed.
    void put(const QString &key, const std::optional<Value> &value, std::function<void(bool)> answer = {})
    {
        QMutexLocker lock(&_mutex);
        _pending.insert(key, value);
        if (answer)
            _answers.append(std::move(answer));
        _wake.wakeOne();
    }

    void flush()
    {
        QMutexLocker lock(&_mutex);
        while (!_pending.isEmpty() || _busy)
            _idle.wait(&_mutex);
    }

    void stop()
    {
        {
            QMutexLocker lock(&_mutex);
            _stop = true;
            _wake.wakeOne();
        }
        wait();
    }

protected:
    void run() override
    {
        const QString name = uniqueConnectionName("writer");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(_filePath);
            QString error;
            // A commit in WAL mode with NORMAL sync writes the log without
            // waiting for the disk; a checkpoint makes it durable later.
            bool ok = db.open() && runSql(db, QStringLiteral("PRAGMA busy_timeout = 5000"), &error)
                      && runSql(db, QStringLiteral("PRAGMA synchronous = NORMAL"), &error);
            QSqlQuery upsert(db);
            QSqlQuery remove(db);
            ok = ok && upsert.prepare(kUpsert) && remove.prepare(kDelete);
            if (!ok)
                qCWarning(lumieTopicStateLog).noquote() << "❌ topic state writer cannot open" << _filePath
                                                         << (error.isEmpty() ? db.lastError().text() : error);
            for (;;) {
                QHash<QString, std::optional<Value>> batch;
                QList<std::function<void(bool)>> answers;
                {
                    QMutexLocker lock(&_mutex);
                    while (_pending.isEmpty() && !_stop)
                        _wake.wait(&_mutex);
                    if (_pending.isEmpty())
                        break;
                    batch.swap(_pending);
                    answers.swap(_answers);
                    _busy = true;
                }
                const bool committed = ok && _commit(db, upsert, remove, batch);
                for (const auto &answer : std::as_const(answers))
                    answer(committed);
                QMutexLocker lock(&_mutex);
                _busy = false;
                _idle.wakeAll();
            }
            upsert = QSqlQuery();
            remove = QSqlQuery();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

private:
    bool _commit(QSqlDatabase &db, QSqlQuery &upsert, QSqlQuery &remove,
                 const QHash<QString, std::optional<Value>> &batch)
    {
        bool ok = db.transaction();
        for (auto it = batch.cbegin(); ok && it != batch.cend(); ++it) {
            if (it.value()) {
                upsert.bindValue(0, it.key());
                upsert.bindValue(1, it.value()->kind);
                upsert.bindValue(2, storedText(it.value()->text));
                ok = upsert.exec();
            } else {
                remove.bindValue(0, it.key());
                ok = remove.exec();
            }
        }
        ok = ok && db.commit();
        if (!ok) {
            const QString why = db.lastError().text() + u' ' + upsert.lastError().text() + u' ' + remove.lastError().text();
            db.rollback();
            // The values stay in memory for the run; the file keeps the older ones.
            qCWarning(lumieTopicStateLog).noquote() << "❌ topic state write error:" << why.trimmed();
        }
        return ok;
    }

    const QString _filePath;
    QMutex _mutex;
    QWaitCondition _wake;
    QWaitCondition _idle;
    QHash<QString, std::optional<Value>> _pending;
    QList<std::function<void(bool)>> _answers; // of the values in _pending
    bool _busy = false;
    bool _stop = false;
};

void TopicStateStore::_shutDownAll()
{
    QMutexLocker lock(&registryMutex);
    for (TopicStateStore *store : std::as_const(registry()))
        store->_shutDown();
}

void TopicStateStore::_shutDown()
{
    if (_writer) {
        _writer->stop();
        _writer.reset();
    }
    _closeReader();
    // Later uses keep values in memory only.
    _opened = true;
    _usable = false;
}

TopicStateStore::TopicStateStore(const QString &filePath)
    : _filePath(filePath), _connectionName(uniqueConnectionName("reader")), _home(std::make_unique<QObject>())
{
}

TopicStateStore::~TopicStateStore()
{
    QMutexLocker lock(&registryMutex);
    registry().remove(this);
    _shutDown();
}

bool TopicStateStore::holds(const QString &key)
{
    for (const QLatin1String prefix : kPrefixes) {
        if (!key.startsWith(prefix))
            continue;
        const QStringView id = QStringView(key).mid(prefix.size());
        bool ok = false;
        const qint64 n = id.toLongLong(&ok);
        // Only the decimal form the program writes, so every key has one spelling.
        return ok && id == QString::number(n);
    }
    return false;
}

bool TopicStateStore::_openFile()
{
    QDir().mkpath(QFileInfo(_filePath).absolutePath());
    _db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connectionName);
    _db.setDatabaseName(_filePath);
    QString error;
    // Reading the schema fails on a file that is not a database, preparing
    // the select on a table of another shape; both before anything is
    // written, so a file set aside is left as it was found.
    const bool ok = _db.open() && runSql(_db, QStringLiteral("PRAGMA busy_timeout = 5000"), &error)
                    && runSql(_db, QStringLiteral("SELECT count(*) FROM sqlite_master"), &error)
                    && runSql(_db, kCreate, &error) && QSqlQuery(_db).prepare(kSelect)
                    && runSql(_db, QStringLiteral("PRAGMA journal_mode = WAL"), &error);
    if (!ok)
        _error = error.isEmpty() ? _db.lastError().text() : error;
    return ok;
}

void TopicStateStore::_closeReader()
{
    if (!_db.isValid())
        return;
    _db.close();
    _db = QSqlDatabase();
    QSqlDatabase::removeDatabase(_connectionName);
}

void TopicStateStore::_setAside()
{
    const QString aside = _filePath + QStringLiteral(".corrupt");
    for (const char *suffix : {"", "-wal", "-shm"}) {
        QFile::remove(aside + QLatin1String(suffix));
        QFile::rename(_filePath + QLatin1String(suffix), aside + QLatin1String(suffix));
    }
}

bool TopicStateStore::_ensureOpen()
{
    if (_opened)
        return _usable;
    _opened = true;
    _usable = _openFile();
    if (!_usable) {
        qCWarning(lumieTopicStateLog).noquote() << "⚠️ topic state file unusable, set aside as" << _filePath + QStringLiteral(".corrupt")
                                                << _error;
        _closeReader();
        if (QFileInfo(_filePath).isFile())
            _setAside();
        _usable = _openFile();
        if (!_usable) {
            qCWarning(lumieTopicStateLog).noquote() << "❌ topic state kept in memory only:" << _filePath << _error;
            _closeReader();
            return false;
        }
    }
    _error.clear();
    {
        QMutexLocker lock(&registryMutex);
        static const bool atEnd = (qAddPostRoutine(&TopicStateStore::_shutDownAll), true);
        Q_UNUSED(atEnd);
        registry().insert(this);
    }
    return true;
}

// Started with the first write, not at open: a start that only reads (the
// lists' first frame) does not share the processor and SQLite with it.
TopicStateStore::Writer &TopicStateStore::_startedWriter()
{
    if (!_writer) {
        _writer = std::make_unique<Writer>(_filePath);
        _writer->start(QThread::LowPriority);
    }
    return *_writer;
}

std::optional<TopicStateStore::Value> TopicStateStore::value(const QString &key)
{
    if (const auto it = _memory.constFind(key); it != _memory.cend())
        return *it;
    if (!_ensureOpen())
        return std::nullopt;
    QSqlQuery q(_db);
    q.setForwardOnly(true);
    q.prepare(kSelect);
    q.addBindValue(key);
    if (!q.exec()) {
        qCWarning(lumieTopicStateLog).noquote() << "❌ topic state read error:" << key << q.lastError().text();
        return std::nullopt;
    }
    std::optional<Value> found;
    if (q.next())
        found = Value{q.value(0).toInt(), q.value(1).toString()};
    _memory.insert(key, found);
    return found;
}

bool TopicStateStore::set(const QString &key, const Value &value)
{
    if (!_ensureOpen())
        return false;
    _memory.insert(key, value);
    _startedWriter().put(key, value);
    return true;
}

bool TopicStateStore::set(const QString &key, const Value &value, std::function<void(bool)> done)
{
    if (!_ensureOpen())
        return false;
    _memory.insert(key, value);
    QObject *home = _home.get();
    _startedWriter().put(key, value, [this, home, key, value, done = std::move(done)](bool ok) {
        // The writer is stopped before the store (and home) go, so home is alive here.
        QMetaObject::invokeMethod(home, [this, key, value, ok, done] { _written(key, value, ok, done); },
                                  Qt::QueuedConnection);
    });
    return true;
}

void TopicStateStore::_written(const QString &key, const Value &value, bool ok, const std::function<void(bool)> &done)
{
    // A failed value is not kept for the run either: the caller was told it
    // is not saved, so later reads find what the file holds. A value set
    // again since is the newer one's to answer for.
    if (!ok) {
        const auto it = _memory.constFind(key);
        if (it != _memory.cend() && *it == std::optional<Value>(value))
            _memory.remove(key);
    }
    if (done)
        done(ok);
}

bool TopicStateStore::remove(const QString &key)
{
    if (!_ensureOpen())
        return false;
    _memory.insert(key, std::nullopt);
    _startedWriter().put(key, std::nullopt);
    return true;
}

QStringList TopicStateStore::keys(const QString &prefix)
{
    QStringList out;
    if (!_ensureOpen())
        return out;
    flush();
    QSqlQuery q(_db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT key FROM topic_state ORDER BY key")))
        qCWarning(lumieTopicStateLog).noquote() << "❌ topic state read error:" << q.lastError().text();
    while (q.next()) {
        const QString key = q.value(0).toString();
        if (key.startsWith(prefix))
            out.append(key);
    }
    return out;
}

bool TopicStateStore::importValues(const QList<std::pair<QString, Value>> &values)
{
    if (!_ensureOpen())
        return false;
    flush();
    bool ok = _db.transaction();
    QSqlQuery q(_db);
    ok = ok && q.prepare(kInsertIfAbsent);
    for (qsizetype i = 0; ok && i < values.size(); ++i) {
        q.bindValue(0, values[i].first);
        q.bindValue(1, values[i].second.kind);
        q.bindValue(2, storedText(values[i].second.text));
        ok = q.exec();
    }
    ok = ok && _db.commit();
    if (!ok) {
        qCWarning(lumieTopicStateLog).noquote() << "❌ topic state import error:" << q.lastError().text()
                                                << _db.lastError().text();
        _db.rollback();
        return false;
    }
    for (const auto &[key, value] : values)
        _memory.remove(key);
    return true;
}

void TopicStateStore::flush()
{
    if (_writer)
        _writer->flush();
}
