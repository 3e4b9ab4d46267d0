#pragma once
// The thread behind ArchiveIndex: owns the index file's connection and a
// read-only connection to the store. Jobs are taken in this order: the
// newest search, the store's change notes, a chunk of the background build.
// archiveindexworker.cpp holds the thread, its connections and failures;
// archiveindexbuild.cpp the writing (documents, notes, the build) and
// archiveindexquery.cpp the searches.
#include "storage/archiveindex.h"
#include "storage/storechanges.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QDeadlineTimer>
#include <QWaitCondition>

#include <atomic>
#include <optional>

class ArchiveIndexWorker : public QThread {
public:
    ArchiveIndexWorker(ArchiveIndex *owner, QString indexPath, QString storePath, std::shared_ptr<QMutex> storeGate,
                       int buildDelayMs);
    ~ArchiveIndexWorker() override;

    void post(quint64 id, const ArchiveIndex::Request &request);
    void post(const StoreChanges &changes);
    void stop();
    void waitUntilIdle();

    // See ArchiveIndex::setLimitsForTests.
    static inline std::atomic<int> pageLimit = 0;
    static inline std::atomic<int> commitRowsLimit = 0;

protected:
    void run() override;

private:
    struct Doc {
        QString body;
        QString name;
        bool clipped = false;
        qint64 label = 0;
    };
    struct StoreRow {
        qint64 topicId = 0;
        qint64 number = 0;
        QString body;
        QString name;
        bool clipped = false;
        QString memo;
        qint64 label = 0;
        qint64 rowid = 0;
    };
    enum class Failure { None, Corrupt, Full, Other };

    bool _openIndex();
    bool _openStore();
    void _closeIndex();
    void _setAside();
    void _loadBuildState();
    void _saveBuildState();
    bool _begin();
    bool _commit();
    void _handle(Failure failure, const QString &detail);
    Failure _classify(const QSqlQuery &q) const;
    bool _exec(QSqlQuery &q);
    QSqlQuery &_stmt(const QString &sql);
    QSqlQuery &_storeStmt(const QString &sql);
    // The gate a read of the store holds: none once the store logs ahead.
    QMutex *_readGate();

    // Index writes; false on failure (already handled).
    bool _indexDoc(qint64 id, const Doc &doc);
    bool _removeDoc(qint64 id);
    bool _indexRow(const StoreRow &row);
    bool _removeRowDocs(qint64 topicId, qint64 number);
    std::optional<Doc> _doc(qint64 id, bool *ok);
    bool _writeTokens(qint64 id, const Doc &doc, bool remove);

    // Store reads, each a transaction of its own (so a row a note names is
    // read as committed before the note); nullopt when the store could not be read.
    std::optional<QList<StoreRow>> _readRows(const QString &where, const QVariantList &binds);
    bool _applyNotes(const StoreChanges &changes);
    bool _buildChunk();
    void _answer(quint64 id, const ArchiveIndex::Request &request);
    void _report();

    ArchiveIndex *_owner;
    QString _indexPath;
    QString _storePath;
    std::shared_ptr<QMutex> _gate;

    QMutex _mutex;
    QWaitCondition _wake;
    QWaitCondition _idle;
    std::optional<std::pair<quint64, ArchiveIndex::Request>> _request;
    StoreChanges _notes;
    bool _stop = false;
    bool _busy = false;
    std::atomic<bool> _building = true; // a build or catch-up is left to do (until the file is read)
    std::atomic<bool> _stopped = false;  // indexing failed for this run

    QString _indexName;
    QString _storeName;
    QSqlDatabase _index;
    QSqlDatabase _store;
    bool _storeWal = false;
    QHash<QString, QSqlQuery> _statements;
    QHash<QString, QSqlQuery> _storeStatements;
    bool _inTransaction = false;
    int _pendingRows = 0;
    bool _rebuilt = false;
    QDeadlineTimer _buildAfter;

    // Build state, kept in the index's meta table with the rows it covers.
    qint64 _top = 0;    // rows below this rowid were stored when the build began
    qint64 _cursor = 0; // rows from here up to _top are done
    qint64 _floor = 0;  // rows up to here were done before (a catch-up)
    qint64 _titlesBelow = 0; // titles of topics with a smaller id are left; 0 = titles done
    qint64 _catchUpTop = 0;    // after the build, rows below this and above its top are read again
    qint64 _catchUpTitles = 0; // and the titles below this
    bool _complete = false;
};
