#pragma once
// One running lumie per profile. The first start takes a lock file in the
// profile's data directory and answers on a local socket; a later start on
// the same profile finds the lock, asks the running one to come to the front
// and ends. A lock left by a process that no longer runs is taken over.
#include <QObject>
#include <QString>

#include <memory>

class ProfileLock;
class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // directory: the profile's data directory (created when missing).
    explicit SingleInstance(const QString &directory, QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        primary,    // this process holds the profile
        raised,     // another process holds it and was asked to come to the front
        busy,       // another process holds it but did not answer
        unguarded,  // no lock could be made (unwritable directory): run without one
    };
    // When a primary start answers later starts: at once, or once listen()
    // is called (start-up first paints its window). A later start waits for
    // the answer up to a few seconds.
    enum class Listen { now, later };
    Claim claim(Listen when = Listen::now);
    // Starts answering later starts; nothing unless this process holds the
    // profile, or when it already answers.
    void listen();

    QString lockPath() const;
    QString serverName() const { return _serverName; }

signals:
    // A later start asked this one to come to the front.
    void raiseRequested();

private:
    bool _listen();
    bool _askToRaise() const;

    QString _directory;
    QString _serverName;
    std::unique_ptr<ProfileLock> _lock;
    QLocalServer *_server = nullptr;
};
