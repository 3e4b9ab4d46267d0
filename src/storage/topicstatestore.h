#pragma once
// The per-topic preferences ("scroll_", "scroll_frac_" and "blocked_comments_"
// followed by a topic id) in a SQLite file of their own, one row per key.
//
// A long-time reader holds tens of thousands of these keys. In the INI file
// every save rewrote all of them on the painting thread; here a save updates
// a memory copy and hands the row to a writer thread, so its cost on the
// calling thread neither grows with the archive nor waits for the disk.
//
// Values are kept as the preferences store encodes them (a kind and a text),
// so typing rules stay in one place. The store is used from one thread; only
// its writer runs elsewhere. Reads come from memory or, the first time a key
// is asked for, from the file (an indexed look-up).
//
// A file that is not a database of this shape is set aside ("<file>.corrupt")
// and a fresh one is started. When even that fails the store is unusable for
// the run: set() and remove() refuse (they answer false and keep nothing,
// not even in memory), value() finds nothing, keys() is empty and error()
// says why.
#include <QHash>
#include <QObject>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class TopicStateStore {
public:
    struct Value {
        int kind = 0;  // the preferences store's type tag
        QString text;  // the value as the preferences store encodes it
        bool operator==(const Value &) const = default;
    };

    // The file is opened (created, checked) at the first use.
    explicit TopicStateStore(const QString &filePath);
    // Writes what is queued before returning.
    ~TopicStateStore();
    TopicStateStore(const TopicStateStore &) = delete;
    TopicStateStore &operator=(const TopicStateStore &) = delete;

    // Whether key is a per-topic key kept here: one of the prefixes followed
    // by a decimal topic id.
    static bool holds(const QString &key);

    QString filePath() const { return _filePath; }
    // Empty while the file works; else why values are not kept on disk.
    QString error() const { return _error; }

    std::optional<Value> value(const QString &key);
    // Keeps the value in memory and queues its write: true. Unusable (no file
    // to write to): false, and nothing is kept.
    bool set(const QString &key, const Value &value);
    // As set(), and then done is called on this store's thread once the value
    // is on disk (true) or its write failed (false: the file kept its older
    // value, and so does the memory copy unless the key was set again since).
    // An unusable store answers false at once and never calls done.
    bool set(const QString &key, const Value &value, std::function<void(bool)> done);
    // As set(), for the key's removal.
    bool remove(const QString &key);
    // Stored keys starting with prefix, sorted.
    QStringList keys(const QString &prefix);

    // Writes values in one transaction, on the calling thread, and returns
    // once they are on disk. Keys already stored keep their stored value.
    bool importValues(const QList<std::pair<QString, Value>> &values);

    // Returns once every queued write is committed.
    void flush();

private:
    class Writer;
    static void _shutDownAll();
    void _shutDown();
    bool _ensureOpen();
    Writer &_startedWriter();
    bool _openFile();
    void _setAside();
    void _closeReader();
    void _written(const QString &key, const Value &value, bool ok, const std::function<void(bool)> &done);

    QString _filePath;
    QString _connectionName;
    QSqlDatabase _db; // this thread's reading connection
    bool _opened = false;
    bool _usable = false;
    QString _error;
    // Every key read or written during the run; nullopt = known to be absent.
    QHash<QString, std::optional<Value>> _memory;
    std::unique_ptr<Writer> _writer;
    // Receives the writer's answers on this store's thread; gone with the
    // store, so answers still on their way are dropped.
    std::unique_ptr<QObject> _home;
};
