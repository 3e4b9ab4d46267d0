// The detail view's navigation: the jump dialog, unread comments, scrolling
// by keys, the jumps to either end of the topic, the reading commands a tab
// routes to its view, the full page's own keys and leaving the full page.
#include "logic/scrollrestore.h"
#include "logic/topicdetailcontroller.h"
#include "logic/topicdetailshortcutcontroller.h"
#include "logic/topicnavigation.h"
#include "ui/kit/alertdialog.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/navigationstack.h"
#include "ui/reading/pagestrip.h"
#include "ui/reading/topicdetailpage.h"
#include "ui/reading/topicdetailview.h"

#include <QKeyEvent>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDetailView)

namespace {
// Arrow keys move by this many scroll units, animated over kStepMs.
constexpr double kStep = 120;         // points per arrow key
constexpr int kStepMs = 100;
// Space moves by 0.9 of the viewport: with a 600 px viewport that is 540, so 60 px of what was in
// view stays in view.
constexpr double kPageFraction = 0.9; // of the viewport per Space
constexpr int kPageMs = 150;
// Duration of the final scroll to the top or bottom inside _jumpToScrollEdge.
constexpr int kEdgeMs = 260;

// The full page's own keys. In a tab the shell routes the same keys through
// the tab's command set; the full page answers them itself. A key is claimed
// at ShortcutOverride, so a window shortcut with the same keys never fires
// while the page holds the focus (two live shortcuts would fire neither).
class PageKeys : public QObject {
public:
    using Action = std::function<void()>;
    // Parented to the view and filtering the view's own events, so it is deleted with the view and
    // never outlives the lambdas that capture it.
    PageKeys(QWidget *view, std::vector<std::pair<QKeySequence, Action>> keys)
        : QObject(view), _keys(std::move(keys))
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Accepting ShortcutOverride claims the key; the action then runs on the KeyPress that
        // follows. Returning true for both keeps the key away from anything else.
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // The whole combination including modifiers is compared, so Ctrl+G and Ctrl+Shift+G select
        // different actions.
        const QKeySequence pressed(key->keyCombination());
        for (const auto &[keys, action] : _keys) {
            if (keys != pressed)
                continue;
            event->accept();
            if (event->type() == QEvent::KeyPress)
                action(); // key repeats too
            return true;
        }
        return false;
    }

private:
    std::vector<std::pair<QKeySequence, Action>> _keys;
};
} // namespace

void TopicDetailView::_bindShortcuts()
{
    // The tab's controller may outlive this view: its actions hold only a
    // weak token and do nothing once the view is gone.
    std::weak_ptr<bool> alive = _aliveToken;
    // Wraps each action in a check of the weak token: if the controller calls refresh after the
    // view is deleted, the token has expired and nothing runs.
    auto guarded = [alive](std::function<void()> f) {
        return [alive, f = std::move(f)] {
            if (!alive.expired())
                f();
        };
    };
    TopicDetailShortcutController::Actions a;
    a.focusSearch = guarded([this] { _handleSearchFocus(); });
    a.nextSearchHit = guarded([this] { _jumpToSearchHit(1); });
    a.prevSearchHit = guarded([this] { _jumpToSearchHit(-1); });
    a.nextUnread = guarded([this] { _jumpToNextUnread(); });
    a.prevUnread = guarded([this] { _jumpToPrevUnread(); });
    a.showJumpDialog = guarded([this] { _showJumpDialog(); });
    a.refresh = guarded([this] { _fetchMoreDelta(); });
    a.scrollDown = guarded([this] { _scrollDown(); });
    a.scrollUp = guarded([this] { _scrollUp(); });
    a.scrollDownStep = guarded([this] { _scrollDownStep(); });
    a.scrollUpStep = guarded([this] { _scrollUpStep(); });
    _shortcuts->bind(std::move(a));
}

// These lambdas capture this without a guard; PageKeys is a child of the view, so it and they go
// away together.
void TopicDetailView::_installPageKeys()
{
    setFocusPolicy(Qt::StrongFocus); // the content focus of the page
    new PageKeys(this, {
        {QKeySequence(Qt::CTRL | Qt::Key_F), [this] { _handleSearchFocus(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_G), [this] { _jumpToSearchHit(1); }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), [this] { _jumpToSearchHit(-1); }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), [this] { _jumpToNextUnread(); }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), [this] { _jumpToPrevUnread(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_J), [this] { _showJumpDialog(); }},
    });
}

// --- jumps

void TopicDetailView::_showJumpDialog()
{
    auto *alert = new AlertDialog(QStringLiteral("コメントへジャンプ"));
    alert->setObjectName(QStringLiteral("jumpDialog"));
    alert->setTextField(QString(), QStringLiteral("コメントNo (例: 100)"), AlertDialog::FieldKind::Number);
    alert->addAction(QStringLiteral("キャンセル"));
    QPointer<TopicDetailView> self(this);
    alert->addAction(QStringLiteral("ジャンプ"), ActionStyle::Default, [self](const QString &text) {
        // Text that parseJumpNumber rejects leaves the dialog closed with no jump and no message.
        const auto no = topic_navigation::parseJumpNumber(text);
        if (self && no)
            self->_jumpToCommentNo(*no); // fetched first when not loaded yet
    });
    alert->present(this);
}

void TopicDetailView::_jumpToNextUnread() { _jumpToUnread(true); }
void TopicDetailView::_jumpToPrevUnread() { _jumpToUnread(false); }

void TopicDetailView::_jumpToUnread(bool next)
{
    QPointer<TopicDetailView> self(this);
    // The lookup runs as the callback of _ensureAllFilterThen, which may call it later, so the
    // view is checked again inside.
    _ensureAllFilterThen([self, next] {
        if (!self)
            return;
        const QList<Comment> &comments = self->_vm->comments();
        const int saved = self->_vm->savedCommentNo();
        const auto visible = self->_currentVisibleCommentNo();
        // The target is chosen from the saved comment number and the comment now in view; when
        // there is none in that direction, only a toast is shown.
        const auto target = next ? topic_navigation::nextUnread(comments, saved, visible)
                                 : topic_navigation::prevUnread(comments, saved, visible);
        if (!target) {
            AppToast::instance().show(self, QStringLiteral("未読コメントがありません"));
            return;
        }
        self->_jumpToCommentNo(*target);
    });
}

// --- key scrolling

void TopicDetailView::_scrollCurrent(double delta, int ms)
{
    TopicDetailPage *page = currentPageWidget();
    // A key pressed before the page is built or laid out is ignored.
    if (!page || !page->isLaidOut())
        return;
    // Held keys add up: each step starts where the running one ends.
    page->animateTo(page->scrollTarget() + delta, ms);
}

void TopicDetailView::_scrollDownStep() { _scrollCurrent(kStep, kStepMs); }
void TopicDetailView::_scrollUpStep() { _scrollCurrent(-kStep, kStepMs); }

void TopicDetailView::_scrollDown()
{
    // Space scrolls by kPageFraction of the current page's viewport height; with no page widget
    // nothing happens.
    if (TopicDetailPage *page = currentPageWidget())
        _scrollCurrent(kPageFraction * page->viewportHeight(), kPageMs);
}

void TopicDetailView::_scrollUp()
{
    if (TopicDetailPage *page = currentPageWidget())
        _scrollCurrent(-kPageFraction * page->viewportHeight(), kPageMs);
}

// --- either end of the topic

QCoro::Task<> TopicDetailView::_jumpToTop() { co_await _jumpToScrollEdge(false); }
QCoro::Task<> TopicDetailView::_jumpToBottom() { co_await _jumpToScrollEdge(true); }

// Scrolls to the first comment or the last one, across pages. Each step waits through
// ScrollRestore::waitUntil and checks afterwards that the view is still alive and not disposed,
// because the view can go away during any await. A wait that times out is logged and the jump
// stops there.
QCoro::Task<> TopicDetailView::_jumpToScrollEdge(bool bottom)
{
    if (_displayed.isEmpty())
        co_return;
    // The last page for the bottom: with five live pages, target is 4.
    const int target = bottom ? _pageCountLive() - 1 : 0;
    if (TopicDetailPage *current = currentPageWidget(); current && current->isLaidOut())
        _pageOffsets[_currentPage] = current->offset();
    _saveFromPage(_currentPage);
    // The target's stored offset is dropped so a stored position is not restored over the jump.
    _pageOffsets.remove(target);

    QPointer<TopicDetailView> self(this);
    const std::function<bool()> alive = [self] { return self && !self->_disposed; };
    const std::function<bool()> stripReady = [self] { return self && self->_strip->isLaidOut(); };
    const auto timings = _restore.timings();
    const bool stripShown = co_await ScrollRestore::waitUntil(stripReady, alive, timings, this);
    if (!alive())
        co_return;
    if (!stripShown) {
        qCDebug(lcDetailView) << "TopicDetail PageController is not attached.";
        co_return;
    }
    // The strip animates only when another page is in view; the code then waits for that animation
    // to settle.
    if (_strip->pageInView() != target) {
        _strip->animateTo(target);
        const std::function<bool()> settled = [self] { return !self || !self->_strip->isAnimating(); };
        co_await ScrollRestore::waitUntil(settled, alive, timings, this);
        if (!alive())
            co_return;
    }
    _strip->ensurePage(target);
    const std::function<bool()> pageReady = [self, target] {
        TopicDetailPage *w = self ? self->pageWidget(target) : nullptr;
        return w && w->isLaidOut() && w->viewportHeight() > 0;
    };
    const bool pageShown = co_await ScrollRestore::waitUntil(pageReady, alive, timings, this);
    if (!alive())
        co_return;
    if (!pageShown) {
        qCDebug(lcDetailView).noquote() << QStringLiteral("TopicDetail ScrollController is not attached for page %1.").arg(target);
        co_return;
    }
    TopicDetailPage *page = pageWidget(target);
    // For the bottom the page scrolls to its scroll bar's maximum, which is the end of its
    // content.
    page->animateTo(bottom ? page->maxExtent() : 0, kEdgeMs);
    const std::function<bool()> scrolled = [self, target] {
        TopicDetailPage *w = self ? self->pageWidget(target) : nullptr;
        // A page that has gone away counts as finished scrolling, so the wait does not run on for
        // a page that no longer exists.
        return !w || !w->isScrollAnimating();
    };
    co_await ScrollRestore::waitUntil(scrolled, alive, timings, this);
    // The position is saved only after the scroll has settled, so the saved offset is the edge and
    // not a point mid-animation.
    if (alive())
        _saveFromPage(target);
}

// --- leaving the full page

void TopicDetailView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // _onFirstShown runs only on the first show; later shows, such as after a covering page is
    // removed, do not install the guard again.
    if (!_shownOnce) {
        _shownOnce = true;
        _onFirstShown();
    }
}

void TopicDetailView::_onFirstShown()
{
    // A tab's pane is never popped from a stack, so it needs neither the focus nor the guard
    // below.
    if (_inputs.layout != TopicDetailLayout::fullPage)
        return;
    setFocus(Qt::OtherFocusReason);
    NavigationStack *stack = NavigationStack::of(this);
    if (!stack || !stack->contains(this))
        return;
    // Back is held once: the position is written before the page goes.
    QPointer<TopicDetailView> self(this);
    // The first back press saves the position, flushes the pending save and returns false, which
    // holds the pop. After a frame the guard asks for the pop again, and this time _canPop makes
    // it return true.
    stack->setPopGuard(this, [self] {
        if (!self || self->_canPop)
            return true;
        self->_saveFromPage(self->_currentPage);
        self->_vm->flushPendingScrollSave();
        self->_canPop = true;
        self->_redraw();
        self->_afterFrame([self] {
            if (NavigationStack *s = NavigationStack::of(self); s && s->contains(self))
                s->maybePop();
        });
        return false;
    });
    // Swiping past the first page leaves the full page just as back does, through maybePop, which
    // runs the same guard.
    connect(_strip, &PageStrip::swipedPastStart, this, &TopicDetailView::_onSwipePastStart);
}

void TopicDetailView::_onSwipePastStart()
{
    // Set once and never reset, so repeated swipe signals while the pop is under way start at most
    // one pop.
    if (_swipePopStarted)
        return;
    _swipePopStarted = true;
    if (NavigationStack *stack = NavigationStack::of(this); stack && stack->contains(this))
        stack->maybePop();
}
