#pragma once
// A clip import run on a thread of its own, through a connection of its own
// to the store's file: reading, checking and writing a large backup takes
// seconds, and the thread that paints must not wait for any of it.
//
// The job lives on the thread that starts it; progress and the outcome come
// back there as signals, and clipsUpdateNotifier is raised there when
// anything was added. Destroying the job while it runs stops the import
// (nothing of it is kept) and waits for the thread.
#include "storage/databackupservice.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <thread>

class ClipImportJob : public QObject {
    Q_OBJECT
public:
    explicit ClipImportJob(QObject *parent = nullptr);
    ~ClipImportJob() override;

    // Start an import of the file, or of a pasted text. One at a time: false
    // (and nothing started) while an import runs.
    bool startFile(const QString &path);
    bool startText(const QString &text);
    bool isRunning() const { return _running; }

signals:
    // Clips read so far (total 0), then clips written of total.
    void progress(DataBackupService::ImportProgress::Phase phase, int done, int total);
    void finished(int added);
    // The import's error message; nothing was written.
    void failed(const QString &message);

private:
    bool _start(std::function<QByteArray()> read);
    void _join();

    std::thread _thread;
    std::atomic<bool> _cancel{false};
    bool _running = false;
};
