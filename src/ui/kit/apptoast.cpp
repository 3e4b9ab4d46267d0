/*
 * Queues toast notices for a widget's window and shows them one at a time. The first caller's
 * coroutine drives the loop; later calls only append. Each entry holds its message, tap action,
 * duration and the overlay of its window's navigation stack. _present inserts a ToastView there,
 * waits the duration (through the injected sleeper when set), then dismisses it. _dismiss acts
 * once per entry, removing the view and emitting toastHidden; a tap runs the action and dismisses
 * early.
 */
#include "ui/kit/apptoast.h"

#include "ui/kit/navigationstack.h"
#include "ui/kit/overlay.h"
#include "ui/kit/toastview.h"

#include "logic/pause.h"

AppToast::AppToast(QObject *parent) : QObject(parent) {}

AppToast::~AppToast()
{
    // Waiting and current entries are dismissed so no view stays in an overlay.
    for (const auto &toast : _queue)
        _dismiss(*toast);
    if (_current)
        _dismiss(*_current);
}

AppToast &AppToast::instance()
{
    static AppToast *shared = new AppToast(); // lives as long as the process
    return *shared;
}

void AppToast::setSleeper(Sleeper sleeper)
{
    _sleeper = std::move(sleeper);
}

ToastView *AppToast::currentToast() const
{
    // Null once the current toast is dismissed, even before _present's wait ends and resets
    // _current.
    if (!_current || _current->dismissed)
        return nullptr;
    return _current->entry.data();
}

QCoro::Task<> AppToast::show(QWidget *context, const QString &message, std::function<void()> onTap)
{
    auto toast = std::make_shared<ToastEntry>();
    toast->message = message;
    toast->onTap = std::move(onTap);
    return _enqueue(context, std::move(toast));
}

QCoro::Task<> AppToast::showWithAction(QWidget *context, const QString &message, const QString &actionText,
                                       std::function<void()> action)
{
    auto toast = std::make_shared<ToastEntry>();
    toast->message = message;
    toast->onTap = std::move(action);
    toast->actionText = actionText;
    return _enqueue(context, std::move(toast));
}

QCoro::Task<> AppToast::_enqueue(QWidget *context, std::shared_ptr<ToastEntry> toast)
{
    // Blank or whitespace-only messages are dropped.
    if (toast->message.trimmed().isEmpty())
        co_return;
    // Only the end of the queue is compared: the notice on screen may repeat.
    if (!_queue.empty() && _queue.back()->message == toast->message)
        co_return;
    // Without a navigation stack there is no overlay to show in, so the notice is dropped.
    NavigationStack *stack = NavigationStack::rootOf(context);
    if (!stack)
        co_return;

    // The duration is taken at enqueue time, so a later change does not alter toasts already
    // queued.
    toast->duration = _duration;
    toast->overlay = stack->overlay();
    _queue.push_back(toast);

    // A caller arriving while the loop runs completes here, before its toast appears.
    if (_isPresenting)
        co_return;
    _isPresenting = true;
    // Checked after every await: if the object is gone, the loop stops without touching its
    // members.
    QPointer<AppToast> self(this);
    while (self && !_queue.empty()) {
        auto next = _queue.front();
        _queue.pop_front();
        co_await _present(next);
    }
    if (self)
        _isPresenting = false;
}

QCoro::Task<> AppToast::_present(std::shared_ptr<ToastEntry> toast)
{
    Overlay *overlay = toast->overlay.data();
    if (!overlay)
        co_return; // its window is gone: nothing to show, nothing to wait for
    auto *view = new ToastView(toast->message, bool(toast->onTap), nullptr, toast->actionText);
    toast->entry = view;
    // The view holds only a weak pointer, so a tap after the entry is gone does nothing.
    std::weak_ptr<ToastEntry> weak = toast;
    connect(view, &ToastView::clicked, this, [this, weak] {
        if (auto t = weak.lock())
            _tap(t);
    });
    connect(overlay, &Overlay::hostResized, view, &ToastView::placeIn);
    overlay->insert(view);
    view->placeIn(overlay->host()->size());
    _current = toast;
    emit toastShown(toast->message);

    QPointer<AppToast> self(this);
    // The toast's own time: it ends early when the toast goes (a tap, its
    // window closed), so the queue never waits on a toast nobody sees.
    if (_sleeper)
        co_await _sleeper(toast->duration);
    else
        co_await pauseFor(view, toast->duration);
    if (!self)
        co_return;
    // Already a no-op after a tap; _current is cleared only if no later toast has replaced it.
    _dismiss(*toast);
    if (_current == toast)
        _current.reset();
}

void AppToast::_tap(const std::shared_ptr<ToastEntry> &toast)
{
    if (toast->dismissed)
        return;
    if (toast->onTap) {
        const auto action = toast->onTap;
        action();
    }
    _dismiss(*toast);
}

void AppToast::_dismiss(ToastEntry &toast)
{
    if (toast.dismissed)
        return;
    toast.dismissed = true;
    // The view is removed only while its overlay still exists and still holds it.
    if (toast.entry && toast.overlay && toast.overlay->contains(toast.entry))
        toast.overlay->remove(toast.entry);
    // toastHidden is emitted once per toast that was actually shown; entries never presented emit
    // nothing.
    if (toast.entry)
        emit toastHidden(toast.message);
}
