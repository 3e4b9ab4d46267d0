/*
 * Keeps one running process per profile directory. claim() tries the profile's lock file; when
 * another process holds it, claim() connects to that process's local socket and asks it to come to
 * the front. The holder answers through the server that _listen builds. Both sides share only the
 * server name derived from the directory, and a one-line exchange: the later start writes
 * "raise\n", the holder replies "ok\n" and emits raiseRequested. listen() does anything only after
 * a claim that returned primary, because it needs a held lock.
 */
#include "singleinstance.h"

#include "profilelock.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(lumieInstance, "lumie.app")

namespace {

const QByteArray raiseMessage = QByteArrayLiteral("raise\n");
const QByteArray ackMessage = QByteArrayLiteral("ok\n");
constexpr int answerMs = 2000;  // how long a later start waits for the running one
constexpr int connectMs = 3000; // the running one may be between its lock and its socket

} // namespace

SingleInstance::SingleInstance(const QString &directory, QObject *parent) : QObject(parent), _directory(directory)
{
    // One socket name per profile: the profile's path, hashed to a short name.
    const QString canonical = QFileInfo(directory).absoluteFilePath();
    // The path is made absolute first, so a relative and an absolute spelling of the same
    // directory give the same name. The SHA-256 hex is cut to 16 characters, so the name stays
    // short and fixed in length.
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    _serverName = QStringLiteral("lumie-") + QString::fromLatin1(hash);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockPath() const { return QDir(_directory).filePath(QStringLiteral("lumie.lock")); }

SingleInstance::Claim SingleInstance::claim(Listen when)
{
    // The lock file needs its directory, which may not exist yet on a first run.
    QDir().mkpath(_directory);
    _lock = std::make_unique<ProfileLock>(lockPath());
    switch (_lock->tryLock()) {
    case ProfileLock::Result::locked:
        qCDebug(lumieInstance).noquote() << QStringLiteral("🔒 [SingleInstance] profile locked: ") + lockPath();
        if (when == Listen::now)
            listen();
        return Claim::primary;
    case ProfileLock::Result::failed:
        qCDebug(lumieInstance).noquote() << QStringLiteral("⚠️ [SingleInstance] no lock file could be made: ") + lockPath();
        // With no lock object kept, a later listen() returns at once and no socket is opened.
        _lock.reset();
        return Claim::unguarded;
    case ProfileLock::Result::heldElsewhere:
        break;
    }
    // Another process owns the profile, so the lock object is dropped before asking; a later
    // listen() on this object then does nothing.
    _lock.reset();
    if (_askToRaise()) {
        qCDebug(lumieInstance).noquote() << QStringLiteral("🔒 [SingleInstance] already running on this profile: raised it");
        return Claim::raised;
    }
    qCDebug(lumieInstance).noquote() << QStringLiteral("🔒 [SingleInstance] already running on this profile, not answering");
    return Claim::busy;
}

void SingleInstance::listen()
{
    if (!_lock || !_lock->isLocked() || _server)
        return;
    if (!_listen())
        qCDebug(lumieInstance).noquote() << QStringLiteral("⚠️ [SingleInstance] local socket unavailable: ") + _serverName;
}

bool SingleInstance::_listen()
{
    // Parented to this object, so the server goes away with it.
    _server = new QLocalServer(this);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket of this name is left over from a killed run.
    QLocalServer::removeServer(_serverName);
    if (!_server->listen(_serverName))
        return false;
    connect(_server, &QLocalServer::newConnection, this, [this] {
        // One newConnection signal may stand for several queued clients, so all pending ones are
        // drained here.
        while (QLocalSocket *socket = _server->nextPendingConnection()) {
            // Each client socket deletes itself on disconnect, so no list of clients is kept.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // A partial line waits for more data. More than 64 bytes with no newline cannot be
                // the 6-byte raise message, so that connection is dropped.
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > 64)
                        socket->abort(); // not one of ours
                    return;
                }
                // Any line other than exactly "raise\n" gets no answer, only the disconnect below.
                if (socket->readLine(64) == raiseMessage) {
                    socket->write(ackMessage);
                    socket->flush();
                    emit raiseRequested();
                }
                // One request per connection: the holder hangs up after each line.
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

bool SingleInstance::_askToRaise() const
{
    // Retries every 50 ms until connectMs runs out, because a holder started with Listen::later
    // may hold the lock before its socket exists.
    QDeadlineTimer deadline(connectMs);
    QLocalSocket socket;
    while (true) {
        socket.connectToServer(_serverName);
        // The remaining time is clamped to at least 1 ms, because waitForConnected(-1) would wait
        // without a limit.
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    socket.write(raiseMessage);
    // Writing and each read get answerMs separately, so the whole exchange can take longer than
    // answerMs; any false here makes claim() report busy.
    if (!socket.waitForBytesWritten(answerMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(answerMs))
            return false;
    }
    // Only an exact "ok\n" counts as raised.
    return socket.readLine(64) == ackMessage;
}
