/*
 * Calling-thread side of the archive index: the constructor starts the worker thread, and search
 * and noteChanges only post work to it, so nothing here waits. A process-wide pointer, set by
 * setShared and cleared by the destructor only while it still points here, names the shared index.
 */
#include "storage/archiveindex.h"

#include "storage/archiveindexworker.h"

#include <QStandardPaths>

namespace {
ArchiveIndex *sharedIndex = nullptr;
}

ArchiveIndex::ArchiveIndex(const QString &indexPath, const QString &storePath, std::shared_ptr<QMutex> storeGate,
                           int buildDelayMs, QObject *parent)
    : QObject(parent), _indexPath(indexPath)
{
    // Registered so queued signals can carry a Result across threads.
    qRegisterMetaType<ArchiveIndex::Result>();
    _worker = std::make_unique<ArchiveIndexWorker>(this, indexPath, storePath, std::move(storeGate), buildDelayMs);
    // Below the painting thread: a build never competes with a frame.
    _worker->start(QThread::LowPriority);
}

ArchiveIndex::~ArchiveIndex()
{
    // Cleared before the worker stops, so shared() never hands out an index being destroyed.
    if (sharedIndex == this)
        sharedIndex = nullptr;
    _worker->stop();
}

ArchiveIndex *ArchiveIndex::shared() { return sharedIndex; }
void ArchiveIndex::setShared(ArchiveIndex *index) { sharedIndex = index; }

QString ArchiveIndex::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/archive_index.sqlite");
}

quint64 ArchiveIndex::search(const Request &request)
{
    // Ids start at 1 and only grow; a caller matches them against resultReady's requestId.
    _worker->post(++_lastRequest, request);
    return _lastRequest;
}

void ArchiveIndex::noteChanges(const StoreChanges &changes)
{
    if (!changes.isEmpty())
        _worker->post(changes);
}

ArchiveIndex::Progress ArchiveIndex::progress() const
{
    QMutexLocker lock(&_progressMutex);
    return _progress;
}

void ArchiveIndex::waitUntilIdle() { _worker->waitUntilIdle(); }

void ArchiveIndex::setLimitsForTests(int pages, int commitRows)
{
    ArchiveIndexWorker::pageLimit = pages;
    ArchiveIndexWorker::commitRowsLimit = commitRows;
}
