/*
 * Runs DataBackupService::importUtf8 on a std::thread, against its own AppDatabase opened on the
 * shared store's file path and given the shared store's write gate. Each result from the worker,
 * whether progress, outcome or failure, is posted back as a queued call on the job, so signals and
 * the _running flag change only on the job's thread. The worker reads _cancel while it runs.
 * _running stays true from _start until the posted finish or failure call runs.
 */
#include "storage/clipimportjob.h"

#include "core/errors.h"
#include "storage/appdatabase.h"
#include "storage/notifiers.h"
#include "storage/storechanges.h"

#include <QLoggingCategory>
#include <QMetaObject>

namespace {
Q_LOGGING_CATEGORY(lcImport, "lumie.db")
}

ClipImportJob::ClipImportJob(QObject *parent) : QObject(parent) {}

ClipImportJob::~ClipImportJob()
{
    // Set before the join so that an import checking the flag stops early instead of making the
    // destructor wait for all of it.
    _cancel = true;
    _join();
}

bool ClipImportJob::startFile(const QString &path)
{
    // The read happens on the worker, so an error while reading the file arrives as the failed
    // signal.
    return _start([path] { return DataBackupService::readFile(path); });
}

bool ClipImportJob::startText(const QString &text)
{
    return _start([text] { return DataBackupService::textBytes(text); });
}

void ClipImportJob::_join()
{
    if (_thread.joinable())
        _thread.join();
}

bool ClipImportJob::_start(std::function<QByteArray()> read)
{
    // Still true after the worker has ended if its final posted call has not run yet.
    if (_running)
        return false;
    _join(); // the last run's thread has ended; its handle is still to be released
    _running = true;
    _cancel = false;
    // Read on the starting thread, so the worker never touches the shared store itself.
    const QString storePath = AppDatabase::shared().filePath();
    std::shared_ptr<QMutex> gate = AppDatabase::shared().writeGate();
    // What the worker hands back runs on this job's thread, and only while
    // the job exists (posted calls die with their receiver).
    auto post = [this](std::function<void()> work) {
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
    };
    _thread = std::thread([this, post, read = std::move(read), storePath, gate = std::move(gate)]() mutable {
        try {
            const QByteArray bytes = read();
            DataBackupService::ImportOutcome outcome;
            StoreChanges changes;
            {
                // Scoped by the braces so that this connection is closed before the outcome is
                // posted.
                AppDatabase store(storePath);
                store.writeBeside(std::move(gate));
                store.setChangeListener([&changes](const StoreChanges &c) { changes.append(c); });
                outcome = DataBackupService::importUtf8(
                    bytes, store,
                    [&](const DataBackupService::ImportProgress &p) {
                        // p is copied into the posted call because the callback's reference does
                        // not outlive the call.
                        post([this, p] { emit progress(p.phase, p.done, p.total); });
                    },
                    &_cancel);
            }
            post([this, outcome, changes, storePath] {
                _running = false;
                // Whatever follows the store's writes (the archive index) learns of these too.
                if (AppDatabase::shared().filePath() == storePath)
                    AppDatabase::shared().noteChangesElsewhere(changes);
                if (outcome.changed())
                    clipsUpdateNotifier().raise();
                // Emitted even when nothing was added.
                emit finished(outcome.added);
            });
        } catch (const std::exception &e) {
            const QString message = QString::fromUtf8(e.what());
            qCDebug(lcImport).noquote() << QStringLiteral("❌ [ClipImportJob] %1").arg(message);
            post([this, message] {
                _running = false;
                emit failed(message);
            });
        }
    });
    return true;
}
