#pragma once
// The full-text index of the stored archive: every stored comment (body and
// name), every stored topic title and every clip memo, searchable at once.
//
// Derived data in a file of its own ("archive_index.sqlite" beside the
// database): it can be deleted at any time and is rebuilt. A worker thread
// with its own connections owns the file: it indexes what the store reports
// as written, builds the index of an existing profile in the background
// (most recently stored rows first) and answers queries. Nothing here waits
// for it on the calling thread: results, progress and failures arrive as
// queued signals.
//
// A file that cannot be opened, is locked, has another layout or turns out
// corrupt is set aside ("<file>.corrupt") and rebuilt; the store is never
// touched. A full disk stops the indexing (failed() says so); what is
// indexed stays searchable and the next start carries on.
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct StoreChanges;

class ArchiveIndex : public QObject {
    Q_OBJECT
public:
    // Bump when the tables or the text rules change: an older file is rebuilt.
    static constexpr int layoutVersion = 2;

    enum class Scope { All, Clips, Memos };
    enum class Order { Newest, Relevance };

    struct Request {
        QString text;
        Scope scope = Scope::All;
        qint64 labelId = -1; // with Clips or Memos: only that label; -1 = every label
        Order order = Order::Newest;
        int limit = 50;
    };

    struct Hit {
        qint64 topicId = 0;
        int number = 0;    // 0: the topic's title
        bool memo = false; // the clip memo of comment `number`
        QString name;      // the comment's poster name
        QString postedAt;  // the board's posting-time text
        QString snippet;   // of the body, memo or title
        QList<std::pair<int, int>> marks; // ranges of snippet to mark
        bool clipped = false;
        qint64 labelId = 0;
        QString clipMemo;
    };

    struct Group {
        qint64 topicId = 0;
        QString title;
        int hitCount = 0; // every hit in the topic, not only those listed (in the final result)
        std::optional<QDateTime> lastViewedAt;
        qint64 commentCount = 0; // the topic row's, for opening it
        QString postedAt;
        QList<Hit> hits;
    };

    struct Result {
        quint64 requestId = 0;
        QStringList words; // the normalised words searched, for marking
        bool truncated = false; // the query was cut to archivetext::maxQueryLength
        QList<Group> groups;
        int hitCount = 0; // hits listed over all groups
        QString error;    // empty unless the search itself failed
        // The hits come first; the same result with every topic's hit count
        // follows (final), unless a newer search came in meanwhile.
        bool final = true;
    };

    struct Progress {
        int percent = 0;        // of the first build; 100 when complete
        bool complete = false;
        bool rebuilt = false;   // the file was set aside this run and is being rebuilt
        QString failure;        // why indexing stopped (full disk...), empty while it works
    };

    // indexPath: the index file; storePath: the database it indexes, read on
    // the worker's own connection. A store in write-ahead logging is read
    // beside its writer; in another journal mode a read holds storeGate (the
    // store's writer holds it for each write batch, so neither waits on
    // SQLite's locks).
    // buildDelayMs: how long the background build leaves the machine to a
    // starting program (searches and the store's notes are served at once).
    ArchiveIndex(const QString &indexPath, const QString &storePath, std::shared_ptr<QMutex> storeGate,
                 int buildDelayMs = 0, QObject *parent = nullptr);
    // Stops the worker; what it was doing is committed or picked up next time.
    ~ArchiveIndex() override;

    static ArchiveIndex *shared();
    static void setShared(ArchiveIndex *index);
    // "archive_index.sqlite" in the application data directory.
    static QString defaultFilePath();

    QString filePath() const { return _indexPath; }

    // Queues a search; its result comes through resultReady with the answered
    // id. A newer search makes every older one that has not started moot.
    quint64 search(const Request &request);
    // What the store committed; called by the store after each write batch.
    void noteChanges(const StoreChanges &changes);

    Progress progress() const;

    // For tests and benchmarks: returns once every queued note and the build
    // are done (or indexing has stopped).
    void waitUntilIdle();
    // For tests: index files opened from now on hold at most `pages` pages
    // (0: no limit), a write past it failing as on a full disk; a build
    // commits every `commitRows` rows (0: as usual).
    static void setLimitsForTests(int pages, int commitRows);

signals:
    void resultReady(const ArchiveIndex::Result &result);
    void progressChanged();
    // Indexing stopped: the text is for a toast.
    void failed(const QString &message);

private:
    friend class ArchiveIndexWorker;
    QString _indexPath;
    std::unique_ptr<class ArchiveIndexWorker> _worker;
    mutable QMutex _progressMutex;
    Progress _progress;
    quint64 _lastRequest = 0;
};

Q_DECLARE_METATYPE(ArchiveIndex::Result)
