/*
 * Keeps an ordered list of entries, bottom page first, and drives each page's visibility, focus
 * and lifetime from it. push, present and their waiting forms all go through _add, while pop,
 * remove and a page's own destruction all go through _removeAt, which emits the signals and
 * answers the entry's Waiter. _relayout runs after every change to show the pages that should be
 * visible and to raise the overlay above them. A waiting caller is a coroutine parked in a Waiter
 * shared by the entry and PageAwaiter; _finish stores the result and resumes the coroutine later
 * from the event loop.
 */
#include "ui/kit/navigationstack.h"

#include "ui/kit/overlay.h"

#include <QApplication>
#include <QResizeEvent>

// State shared by one entry and the coroutine awaiting it. done and result are set once by
// _finish, and handle is filled when the coroutine suspends. Shared ownership keeps it alive after
// the entry has been erased and before the queued resume runs.
struct NavigationStack::Waiter {
    bool done = false;
    QVariant result;
    std::coroutine_handle<> handle;
};

// An awaitable over a Waiter. If done is already set, the coroutine never suspends. Otherwise it
// stores its handle for _finish to resume, and on resume it returns the stored result.
class NavigationStack::PageAwaiter {
public:
    explicit PageAwaiter(std::shared_ptr<Waiter> waiter) : _waiter(std::move(waiter)) {}
    bool await_ready() const noexcept { return _waiter->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { _waiter->handle = handle; }
    QVariant await_resume() const { return _waiter->result; }

private:
    std::shared_ptr<Waiter> _waiter;
};

NavigationStack::NavigationStack(QWidget *parent) : QWidget(parent), _overlay(new Overlay(this))
{
}

NavigationStack::~NavigationStack()
{
    // Pages are deleted with us as children; only the waiters need an answer.
    for (auto &entry : _entries) {
        // The pages are deleted by the QWidget destructor after this body. Disconnecting first
        // keeps their destroyed signal from reaching _onPageDestroyed once _entries is gone.
        if (entry.page)
            disconnect(entry.page, nullptr, this, nullptr);
        _finish(entry.waiter, QVariant());
    }
    _entries.clear();
}

// Walks up the parent chain from widget and returns the first stack it meets, so a widget that is
// itself a stack returns itself.
NavigationStack *NavigationStack::of(const QWidget *widget)
{
    for (auto *w = const_cast<QWidget *>(widget); w; w = w->parentWidget())
        if (auto *stack = qobject_cast<NavigationStack *>(w))
            return stack;
    return nullptr;
}

// Tries three places in order: the outermost stack among the ancestors (the last one met on the
// way up), then the window itself, then a stack inside the window. For example, a page in an inner
// stack that an outer stack holds gets the outer stack.
NavigationStack *NavigationStack::rootOf(const QWidget *widget)
{
    if (!widget)
        return nullptr;
    NavigationStack *outermost = nullptr;
    for (auto *w = const_cast<QWidget *>(widget); w; w = w->parentWidget())
        if (auto *stack = qobject_cast<NavigationStack *>(w))
            outermost = stack;
    if (outermost)
        return outermost;
    QWidget *window = widget->window();
    if (auto *stack = qobject_cast<NavigationStack *>(window))
        return stack;
    // Not inside a stack: the window's top stack, the one no other stack holds.
    const auto stacks = window->findChildren<NavigationStack *>();
    for (auto *stack : stacks) {
        bool nested = false;
        for (auto *p = stack->parentWidget(); p && p != window; p = p->parentWidget())
            if (qobject_cast<NavigationStack *>(p))
                nested = true;
        if (!nested)
            return stack;
    }
    return nullptr;
}

// The root is always entry 0. Passing the current root again does nothing. Otherwise the old root
// is disconnected, hidden and scheduled for deletion, its waiter gets an empty QVariant, and the
// new page goes in at index 0, under any pages already pushed.
void NavigationStack::setRootPage(QWidget *page)
{
    if (!_entries.empty()) {
        const bool sameRoot = _entries.front().page == page;
        if (sameRoot)
            return;
        if (auto *old = _entries.front().page.data()) {
            disconnect(old, nullptr, this, nullptr);
            old->hide();
            old->deleteLater();
        }
        _finish(_entries.front().waiter, QVariant());
        _entries.erase(_entries.begin());
    }
    Entry entry;
    entry.page = page;
    entry.identity = page;
    page->setParent(this);
    connect(page, &QObject::destroyed, this, &NavigationStack::_onPageDestroyed);
    _entries.insert(_entries.begin(), std::move(entry));
    _relayout();
    // The signal goes out only when the root is also the top page; with pages above it, the
    // current page has not changed.
    if (_entries.size() == 1)
        emit currentPageChanged(page);
}

void NavigationStack::push(QWidget *page)
{
    _add(page, false, nullptr);
}

void NavigationStack::present(QWidget *modalPage)
{
    _add(modalPage, true, nullptr);
}

// The waiter is created before _add so the entry holds it. If the entry is finished before the
// await suspends, await_ready sees done and the result comes back at once.
QCoro::Task<QVariant> NavigationStack::pushAndWait(QWidget *page)
{
    auto waiter = std::make_shared<Waiter>();
    _add(page, false, waiter);
    co_return co_await PageAwaiter(waiter);
}

QCoro::Task<QVariant> NavigationStack::presentAndWait(QWidget *modalPage)
{
    auto waiter = std::make_shared<Waiter>();
    _add(modalPage, true, waiter);
    co_return co_await PageAwaiter(waiter);
}

// canGoBack is sampled before the change so that canGoBackChanged fires only on a real flip, such
// as depth 1 to 2 and not 2 to 3. focusBefore records the focused widget so _removeAt can give
// focus back when this page leaves from the top.
void NavigationStack::_add(QWidget *page, bool modal, std::shared_ptr<Waiter> waiter)
{
    const bool couldGoBack = canGoBack();
    Entry entry;
    entry.page = page;
    entry.identity = page;
    entry.modal = modal;
    entry.focusBefore = QApplication::focusWidget();
    entry.waiter = std::move(waiter);
    page->setParent(this);
    connect(page, &QObject::destroyed, this, &NavigationStack::_onPageDestroyed);
    _entries.push_back(std::move(entry));
    _relayout();

    // Keyboard focus moves into the new page so its keys (and no longer the
    // covered page's) are handled.
    if (page->focusPolicy() != Qt::NoFocus) {
        page->setFocus(Qt::OtherFocusReason);
    } else {
        // A page that takes no focus itself hands it to its first child, in findChildren order,
        // that accepts tab focus and is visible and enabled. If no child qualifies, focus stays
        // where it was.
        const auto children = page->findChildren<QWidget *>();
        for (auto *child : children) {
            if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(page) && child->isEnabled()) {
                child->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }

    emit pushed(page);
    emit currentPageChanged(page);
    if (couldGoBack != canGoBack())
        emit canGoBackChanged(canGoBack());
}

// The bottom page is never popped: a depth of 0 or 1 returns false. The removed page is deleted
// later.
bool NavigationStack::pop(const QVariant &result)
{
    if (_entries.size() <= 1)
        return false;
    _removeAt(int(_entries.size()) - 1, result, true);
    return true;
}

// The guard is consulted only for the top page. An empty guard, or one that returns true, lets
// pop() remove the page with an empty result.
bool NavigationStack::maybePop()
{
    if (_entries.size() <= 1)
        return false;
    const auto guard = _entries.back().guard;
    if (guard && !guard())
        return false;
    return pop();
}

// _indexOf gives -1 for an unknown page and 0 for the root. Both are refused, so remove never
// takes the bottom page.
bool NavigationStack::remove(QWidget *page, const QVariant &result)
{
    const int index = _indexOf(page);
    if (index <= 0)
        return false;
    _removeAt(index, result, true);
    return true;
}

// Each pop removes the top page until one entry is left. Every removal emits its own signals and
// answers its own waiter.
void NavigationStack::popToRoot()
{
    while (pop()) {
    }
}

int NavigationStack::depth() const
{
    return int(_entries.size());
}

bool NavigationStack::contains(const QWidget *page) const
{
    return page && _indexOf(page) >= 0;
}

QWidget *NavigationStack::currentPage() const
{
    return _entries.empty() ? nullptr : _entries.back().page.data();
}

QList<QWidget *> NavigationStack::pages() const
{
    QList<QWidget *> out;
    for (const auto &e : _entries)
        out.append(e.page.data());
    return out;
}

// A page that is not in the stack is ignored. An empty function clears the guard.
void NavigationStack::setPopGuard(QWidget *page, std::function<bool()> guard)
{
    const int index = _indexOf(page);
    if (index >= 0)
        _entries[size_t(index)].guard = std::move(guard);
}

void NavigationStack::setTopInset(int inset)
{
    if (inset == _topInset)
        return;
    _topInset = inset;
    emit topInsetChanged(inset);
}

// Every page, hidden or not, follows the stack's size, so a page that is uncovered later already
// has the right geometry.
void NavigationStack::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (const auto &e : _entries)
        if (e.page)
            e.page->setGeometry(rect());
}

// The entry is moved out and erased first, so depth, currentPage and canGoBack already reflect the
// removal when the signals fire. The page is hidden before focus is restored, and the waiter is
// answered last. deletePage is false when the page is already being destroyed.
void NavigationStack::_removeAt(int index, const QVariant &result, bool deletePage)
{
    const bool couldGoBack = canGoBack();
    const bool wasTop = index == int(_entries.size()) - 1;
    Entry entry = std::move(_entries[size_t(index)]);
    _entries.erase(_entries.begin() + index);
    QWidget *page = entry.page.data();
    if (page) {
        disconnect(page, nullptr, this, nullptr);
        // Hide before focus returns so the leaving page gives it up now.
        page->hide();
        if (deletePage)
            page->deleteLater();
    }
    _relayout();
    // Focus returns only when the top page leaves and the widget focused before it still exists
    // and is visible. Removing a page from the middle leaves focus alone.
    if (wasTop && entry.focusBefore && entry.focusBefore->isVisible())
        entry.focusBefore->setFocus(Qt::OtherFocusReason);

    emit popped(page, result);
    if (wasTop)
        emit currentPageChanged(currentPage());
    if (couldGoBack != canGoBack())
        emit canGoBackChanged(canGoBack());
    _finish(entry.waiter, result);
}

// Matched on identity rather than page, because the page may be partway through destruction.
// deletePage is false because the page is already going.
void NavigationStack::_onPageDestroyed(QObject *page)
{
    for (size_t i = 0; i < _entries.size(); ++i) {
        if (_entries[i].identity == page) {
            _removeAt(int(i), QVariant(), false);
            return;
        }
    }
}

void NavigationStack::_relayout()
{
    // From the top down, everything is visible until and including the first
    // full page; pages under it are hidden but keep their state.
    bool covered = false;
    // A modal page leaves covered false, so the page below it stays shown; the first full page
    // sets covered. With root, A (full) and S (modal), S and A are shown and root is hidden.
    for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) {
        QWidget *page = it->page.data();
        if (!page)
            continue;
        if (covered) {
            page->hide();
            continue;
        }
        page->setGeometry(rect());
        page->show();
        if (!it->modal)
            covered = true;
    }
    // The shown pages are raised in bottom-to-top order, so the top page ends up highest. Overlay
    // elements are then raised above all of them.
    for (const auto &e : _entries)
        if (e.page && e.page->isVisibleTo(this))
            e.page->raise();
    _overlay->raiseAll();
}

// Compares pointers, so null or an unknown page gives -1.
int NavigationStack::_indexOf(const QWidget *page) const
{
    for (size_t i = 0; i < _entries.size(); ++i)
        if (_entries[i].page == page)
            return int(i);
    return -1;
}

// done makes this run only once: a waiter already answered by a pop, remove, destruction or
// replaced root ignores later calls. A waiter with no handle yet only stores the result for
// await_ready. Without an application object, the coroutine is not resumed.
void NavigationStack::_finish(const std::shared_ptr<Waiter> &waiter, const QVariant &result)
{
    if (!waiter || waiter->done)
        return;
    waiter->done = true;
    waiter->result = result;
    if (auto handle = waiter->handle; handle && qApp) {
        // Resumed from the event loop, so the caller never runs inside our
        // own bookkeeping (or our destructor).
        QMetaObject::invokeMethod(
            qApp, [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
}
