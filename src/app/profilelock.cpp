#include "profilelock.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

ProfileLock::ProfileLock(const QString &path) : _path(path) {}

#ifdef Q_OS_UNIX

ProfileLock::~ProfileLock()
{
    if (_fd >= 0)
        ::close(_fd); // releases the lock
}

ProfileLock::Result ProfileLock::tryLock()
{
    if (_fd >= 0 || (_file && _file->isLocked()))
        return Result::locked;
    const QByteArray name = QFile::encodeName(_path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return Result::failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == ENOLCK || error == EOPNOTSUPP)
            return _tryLockFile(); // the file system keeps no such locks
        return error == EWOULDBLOCK ? Result::heldElsewhere : Result::failed;
    }
    _fd = fd;
    // Who holds it, as QLockFile writes it (process id, program, host): for
    // people, and for an older lumie, which reads a live process here as
    // holding the profile. Nothing relies on it reaching the disk.
    const QByteArray owner = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
        + QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
    // Written over the last holder's lines, then cut to length: emptying the
    // file first frees its block, which a disk mounted with discard trims
    // while start-up waits.
    const ssize_t written = ::pwrite(fd, owner.constData(), size_t(owner.size()), 0);
    if (written == ssize_t(owner.size()))
        (void)::ftruncate(fd, off_t(owner.size())); // the lock holds either way
    return Result::locked;
}

bool ProfileLock::isLocked() const { return _fd >= 0 || (_file && _file->isLocked()); }

#else

ProfileLock::~ProfileLock() = default;

ProfileLock::Result ProfileLock::tryLock()
{
    if (_file && _file->isLocked())
        return Result::locked;
    return _tryLockFile();
}

bool ProfileLock::isLocked() const { return _file && _file->isLocked(); }

#endif

ProfileLock::Result ProfileLock::_tryLockFile()
{
    _file = std::make_unique<QLockFile>(_path);
    // Never stale by age: a run of days keeps its lock. A lock whose process
    // is gone is still recognised (and taken over) by its process id.
    _file->setStaleLockTime(0);
    if (_file->tryLock(0))
        return Result::locked;
    const bool held = _file->error() == QLockFile::LockFailedError;
    _file.reset();
    return held ? Result::heldElsewhere : Result::failed;
}
