#include "logic/pause.h"

#include <QCoreApplication>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <coroutine>
#include <memory>

namespace {

class OwnedPause;

// Child of the application object: when it goes, so do the pauses still
// running, after every window and screen has gone before it.
class PauseEnder final : public QObject {
public:
    using QObject::QObject;
    ~PauseEnder() override;

    static PauseEnder *current()
    {
        static QPointer<PauseEnder> ender;
        if (!ender && QCoreApplication::instance())
            ender = new PauseEnder(QCoreApplication::instance());
        return ender;
    }

    QSet<OwnedPause *> running;
    bool ending = false;
};

class OwnedPause {
public:
    OwnedPause(QPointer<const QObject> owner, std::chrono::milliseconds duration)
        : _owner(std::move(owner)), _duration(duration)
    {
    }
    OwnedPause(OwnedPause &&) = default;
    ~OwnedPause()
    {
        if (_ender)
            _ender->running.remove(this);
    }

    bool await_ready() const noexcept
    {
        const PauseEnder *ender = PauseEnder::current();
        return !_owner || !ender || ender->ending;
    }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        _waiting = waiting;
        _ender = PauseEnder::current();
        _ender->running.insert(this);
        _timer = std::make_unique<QTimer>();
        _timer->setSingleShot(true);
        QObject::connect(_timer.get(), &QTimer::timeout, _timer.get(), [this] { finish(); });
        // Not resumed inside the owner's destruction: a widget's watchers
        // still see it alive there, half destroyed. The next turn finds it gone.
        QObject::connect(_owner.data(), &QObject::destroyed, _timer.get(), [this] { _timer->start(0); });
        _timer->start(_duration);
    }

    void await_resume() const noexcept {}

    // Resumes the waiting coroutine, which destroys this awaiter as it goes on.
    void finish()
    {
        if (_ender)
            _ender->running.remove(this);
        _ender = nullptr;
        _timer->stop();
        _timer->disconnect();
        _waiting.resume();
    }

private:
    QPointer<const QObject> _owner;
    std::chrono::milliseconds _duration;
    std::unique_ptr<QTimer> _timer; // made on suspending: the awaiter may be moved before
    std::coroutine_handle<> _waiting;
    QPointer<PauseEnder> _ender;
};

PauseEnder::~PauseEnder()
{
    ending = true;
    while (!running.isEmpty())
        (*running.begin())->finish();
}

} // namespace

QCoro::Task<> pauseFor(QPointer<const QObject> owner, std::chrono::milliseconds duration)
{
    co_await OwnedPause(std::move(owner), duration);
}
