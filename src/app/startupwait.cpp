#include "startupwait.h"

#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace startupwait {

namespace {

// Outlives the wait when the task is abandoned, so a late resumption finds
// no loop to quit instead of a destroyed one.
struct Progress {
    QPointer<QEventLoop> loop;
    bool done = false;
};

QCoro::Task<void> runToEnd(QCoro::Task<void> task, std::shared_ptr<Progress> progress)
{
    co_await std::move(task);
    progress->done = true;
    if (progress->loop)
        progress->loop->quit();
}

// Ends the loop once a close of the window went through (a close the window
// refused keeps it waiting).
class CloseWatcher : public QObject {
public:
    CloseWatcher(QWidget *window, QEventLoop *loop) : _window(window), _loop(loop)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _window && event->type() == QEvent::Close) {
            QTimer::singleShot(0, this, [this] {
                if (_window && !_window->isVisible() && _loop)
                    _loop->quit();
            });
        }
        return false;
    }

private:
    QPointer<QWidget> _window;
    QPointer<QEventLoop> _loop;
};

} // namespace

bool runUnlessClosed(QWidget *window, QCoro::Task<void> task, std::function<void()> meanwhile)
{
    auto progress = std::make_shared<Progress>();
    QEventLoop loop;
    progress->loop = &loop;
    CloseWatcher watcher(window, &loop);
    // Started now; runs until its first wait.
    QCoro::Task<void> running = runToEnd(std::move(task), progress);
    if (!progress->done) {
        if (meanwhile)
            QTimer::singleShot(0, &loop, std::move(meanwhile));
        loop.exec();
    }
    return progress->done;
}

} // namespace startupwait
