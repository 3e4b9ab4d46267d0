#pragma once
// Short notices near the bottom of the window, one at a time, each for five
// seconds, from one queue for the whole process. A notice may carry an action
// run when it is clicked; the click hides it but does not shorten its time,
// so the next notice still waits the full five seconds.
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

class Overlay;
class ToastView;

class AppToast : public QObject {
    Q_OBJECT
public:
    // How a toast's display time is waited; tests hand in one they release.
    using Sleeper = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    explicit AppToast(QObject *parent = nullptr);
    ~AppToast() override;

    // The process-wide queue.
    static AppToast &instance();

    // Queues `message` for the window of `context`. Blank messages, a repeat
    // of the last waiting message, and windows without a navigation stack are
    // ignored. The call that starts presenting completes when the queue is
    // empty again; every other call completes at once.
    QCoro::Task<> show(QWidget *context, const QString &message, std::function<void()> onTap = {});
    // The same with an action shown as a button at the toast's right
    // ("元に戻す"); only that button runs it.
    QCoro::Task<> showWithAction(QWidget *context, const QString &message, const QString &actionText,
                                 std::function<void()> action);

    void setDuration(std::chrono::milliseconds duration) { _duration = duration; }
    std::chrono::milliseconds duration() const { return _duration; }
    void setSleeper(Sleeper sleeper);

    bool isPresenting() const { return _isPresenting; }
    int waitingCount() const { return int(_queue.size()); }
    // The toast on screen, if any.
    ToastView *currentToast() const;

signals:
    void toastShown(const QString &message);
    void toastHidden(const QString &message);

private:
    struct ToastEntry {
        QString message;
        std::chrono::milliseconds duration{0};
        QPointer<Overlay> overlay;
        std::function<void()> onTap;
        QString actionText;
        QPointer<ToastView> entry;
        bool dismissed = false;
    };

    QCoro::Task<> _enqueue(QWidget *context, std::shared_ptr<ToastEntry> toast);
    QCoro::Task<> _present(std::shared_ptr<ToastEntry> toast);
    void _dismiss(ToastEntry &toast);
    void _tap(const std::shared_ptr<ToastEntry> &toast);

    std::deque<std::shared_ptr<ToastEntry>> _queue;
    bool _isPresenting = false;
    std::chrono::milliseconds _duration{std::chrono::seconds(5)};
    Sleeper _sleeper;
    std::shared_ptr<ToastEntry> _current;
};
