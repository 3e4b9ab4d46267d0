#pragma once
// A stack of pages filling one area. Full pages replace what is below them
// (kept alive, hidden, with their state); modal pages (sheets, alerts,
// popovers) lie over the page below, which stays visible. The stack owns its
// pages: a page that leaves is deleted.
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

class Overlay;

class NavigationStack : public QWidget {
    Q_OBJECT
public:
    explicit NavigationStack(QWidget *parent = nullptr);
    ~NavigationStack() override;

    // The nearest stack holding `widget` (or `widget` itself).
    static NavigationStack *of(const QWidget *widget);
    // The outermost stack of `widget`'s window: the one modal pages and
    // toasts use. Found among the ancestors first, else anywhere in the window.
    static NavigationStack *rootOf(const QWidget *widget);

    // The bottom page, which pop() never removes. Replaces an earlier root.
    void setRootPage(QWidget *page);
    void push(QWidget *page);
    void present(QWidget *modalPage);
    // Resolve with the result given to pop() or remove() when the page leaves
    // (an empty QVariant when it leaves otherwise, also when the stack goes).
    // The caller checks its own widgets still exist after the await.
    QCoro::Task<QVariant> pushAndWait(QWidget *page);
    QCoro::Task<QVariant> presentAndWait(QWidget *modalPage);

    // Removes the top page unless it is the only one.
    bool pop(const QVariant &result = QVariant());
    // A user's request to go back: the top page's guard may refuse it.
    bool maybePop();
    // Removes one page wherever it lies (not the bottom one).
    bool remove(QWidget *page, const QVariant &result = QVariant());
    void popToRoot();

    bool canGoBack() const { return depth() > 1; }
    int depth() const;
    bool contains(const QWidget *page) const;
    QWidget *currentPage() const;
    QList<QWidget *> pages() const;

    // Called by maybePop() while `page` is on top; returning false keeps it.
    void setPopGuard(QWidget *page, std::function<bool()> guard);

    // Height of the window's caption strip that full-window pages leave free
    // at their top (0 when the window has a normal title bar).
    int topInset() const { return _topInset; }
    void setTopInset(int inset);

    Overlay *overlay() const { return _overlay; }

signals:
    void pushed(QWidget *page);
    void popped(QWidget *page, const QVariant &result);
    void currentPageChanged(QWidget *page);
    void canGoBackChanged(bool canGoBack);
    void topInsetChanged(int inset);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Waiter;
    struct Entry {
        QPointer<QWidget> page;
        const QObject *identity = nullptr; // still comparable while the page is being destroyed
        bool modal = false;
        QPointer<QWidget> focusBefore;
        std::function<bool()> guard;
        std::shared_ptr<Waiter> waiter;
    };

    class PageAwaiter;
    void _add(QWidget *page, bool modal, std::shared_ptr<Waiter> waiter);
    void _removeAt(int index, const QVariant &result, bool deletePage);
    void _onPageDestroyed(QObject *page);
    void _relayout();
    int _indexOf(const QWidget *page) const;
    static void _finish(const std::shared_ptr<Waiter> &waiter, const QVariant &result);

    std::vector<Entry> _entries;
    Overlay *_overlay = nullptr;
    int _topInset = 0;
};
