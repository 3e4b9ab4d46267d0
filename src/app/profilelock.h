#pragma once
// The lock that makes a profile one process's. On Unix an advisory lock
// (flock) on the lock file: it goes with its process however that ends, and
// taking it writes nothing that must reach the disk first (QLockFile syncs
// its file, which cost start-up milliseconds). Elsewhere, and on a Unix file
// system without such locks (flock failing with ENOLCK or EOPNOTSUPP, as on
// some network mounts), a QLockFile: the file's exclusive creation, which a
// lock left by a process that is gone does not hold up.
#include <QString>

#include <memory>

class QLockFile;

class ProfileLock {
public:
    enum class Result {
        locked,        // this process holds it now
        heldElsewhere, // another running process holds it
        failed,        // no lock could be made (unwritable directory, no locks on this file system)
    };

    explicit ProfileLock(const QString &path);
    // Releases the lock; the file stays (removing it could let two later
    // starts lock two different files).
    ~ProfileLock();
    ProfileLock(const ProfileLock &) = delete;
    ProfileLock &operator=(const ProfileLock &) = delete;

    Result tryLock();
    bool isLocked() const;

private:
    QString _path;
#ifdef Q_OS_UNIX
    int _fd = -1;
#endif
    std::unique_ptr<QLockFile> _file;
    Result _tryLockFile();
};
