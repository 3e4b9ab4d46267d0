/*
 * Carries out the reading view's returns to a comment, while ScrollRestore decides whether a run
 * starts, when it retries and when it counts as failed. Every return goes through tryRestore. It
 * brings the target into the displayed list, fetching it first under the all filter, and asks
 * ScrollRestore which page holds it. It then waits in _showTargetPage until the strip and that
 * page are laid out and settled. Last, _seekAndScrollToComment alternates between the measurer's
 * estimated offset and an exact alignment on the comment's tile. After every await both this
 * object and the view are checked, since either can be destroyed while a coroutine is suspended.
 */
#include "ui/reading/commentreturn.h"

#include "logic/displayedcomments.h"
#include "logic/pause.h"
#include "logic/readingposition.h"
#include "logic/topicdetailcontroller.h"
#include "logic/variablelistmeasurer.h"
#include "ui/kit/noticebar.h"
#include "ui/reading/commenttile.h"
#include "ui/reading/pagestrip.h"
#include "ui/reading/topicdetailpage.h"
#include "ui/reading/topicpager.h"

#include <QLoggingCategory>

#include <chrono>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcDetailView)

CommentReturn::CommentReturn(ReadingContext context, Hooks hooks, TopicPager &pager, ScrollRestoreTimings timings,
                             QObject *parent)
    : QObject(parent), _context(std::move(context)), _hooks(std::move(hooks)), _pager(pager), _restore(timings)
{
}

// The page's state is gathered and handed to reading::saveFromPage, which decides. The controller
// is written only when a save comes back, as a comment index plus a fraction within that comment.
void CommentReturn::savePosition(int page)
{
    TopicDetailPage *w = _pager.pageWidget(page);
    if (!w || !_alive())
        return;
    const DisplayedComments &displayed = *_context.displayed;
    reading::PageState state;
    state.restoring = _restore.restoring();
    state.filter = displayed.filter();
    state.laidOut = w->isLaidOut();
    state.controllerCommentCount = int(_context.controller->comments().size());
    state.scrollOffset = w->offset();
    if (const auto save = reading::saveFromPage(state, displayed.positionsOfPage(page), _pager.measurer(page)))
        _context.controller->saveScrollByIndexAndFraction(save->commentIndex, save->fraction);
}

// When the number is already displayed, the return runs here. Otherwise the hook goes back to the
// all filter first and starts the return in its callback, which a QPointer guards because this
// object may be gone by then. That callback's task is not awaited, so jumpTo can finish before the
// return does.
QCoro::Task<> CommentReturn::jumpTo(qint64 no)
{
    if (_context.displayed->indexOfNo(no)) {
        co_await tryRestore(no);
        co_return;
    }
    QPointer<CommentReturn> self(this);
    _hooks.ensureAllFilterThen([self, no] {
        if (self)
            self->tryRestore(no);
    });
}

void CommentReturn::continueReading()
{
    _restore.resetFailures();
    tryRestore();
}

void CommentReturn::afterControllerChange(bool openedOnComment)
{
    // ScrollRestore weighs whether the view opened on a comment and whether the controller is
    // still loading; an attempt, when wanted, is started after the retry delay.
    if (_restore.wantsAttemptAfterChange(openedOnComment, _context.controller->isLoading()))
        _context.afterFrames(this, _restore.retryDelayMs(), [this] { tryRestore(); });
}

QCoro::Task<> CommentReturn::tryRestore(std::optional<qint64> targetNo)
{
    // A jump asked for while another return runs is kept and made after it
    // (the last one asked wins), so quick key presses are not lost.
    if (targetNo && _restore.restoring()) {
        _queuedJumpNo = *targetNo;
        co_return;
    }
    auto vm = _context.controller;
    // Without a target, begin falls back to the controller's saved comment number. A "nothing"
    // decision only redraws, and any decision other than run ends the call here.
    const auto decision = _restore.begin(targetNo, vm->isLoading(), vm->savedCommentNo());
    if (decision == ScrollRestore::Decision::nothing)
        _context.redraw();
    if (decision != ScrollRestore::Decision::run)
        co_return;
    QPointer<CommentReturn> self(this);
    // The view's alive test is copied out so that it can be called after a resume without reading
    // _context through a destroyed this; self is checked first.
    const auto viewAlive = _context.alive;
    const auto alive = [self, viewAlive] { return self && viewAlive(); };
    const DisplayedComments &displayed = *_context.displayed;
    const qint64 target = _restore.target();
    _context.redraw();
    bool reached = false;
    try {
        bool available = false;
        // Under the all filter the controller may not hold the target yet, so it is fetched and
        // checked again after resuming. Under any other filter nothing is fetched, and the target
        // must already be displayed.
        if (displayed.filter() == CommentFilterLevel::all) {
            co_await vm->ensureContainsNo(target);
            available = alive() && vm->holdsNo(target);
        } else {
            available = displayed.indexOfNo(target).has_value();
        }
        if (available && alive()) {
            _context.redraw();
            // The index is looked up again after the await because the displayed list may have
            // changed meanwhile; showTargetAt turns it into the page that holds it.
            if (const auto index = displayed.indexOfNo(target)) {
                const int page = _restore.showTargetAt(*index);
                const bool shown = co_await _showTargetPage(page);
                if (shown && alive())
                    reached = co_await _seekAndScrollToComment(page, target);
            }
        }
    } catch (const std::exception &e) {
        qCDebug(lcDetailView) << "❌ [TopicDetailView] restore failed:" << e.what();
    }
    // If either side went away during an await, nothing more is touched, not even ScrollRestore's
    // flags.
    if (!alive())
        co_return;
    // Finish: the flags drop and the page is measured again on its next build.
    _restore.finish();
    if (!reached)
        _restore.runFailed();
    _pager.measurer(_pager.currentPage()).setMeasureRequest(true);
    _context.redraw();
    // std::exchange takes and clears the queued number in one step, so it runs once. A queued jump
    // is chosen over a retry of a failed run.
    if (const auto queued = std::exchange(_queuedJumpNo, std::nullopt)) {
        const qint64 no = *queued;
        _context.afterFrame(this, [this, no] { tryRestore(no); });
    } else if (!reached && _restore.retriesAfterFailedSeek(displayed.filter() == CommentFilterLevel::all)) {
        _context.afterFrames(this, _restore.retryDelayMs(), [this] { tryRestore(); });
    }
}

// Waits in two stages, first for the strip to be laid out, then, after moving the strip to the
// page, for that page to be laid out with a viewport taller than zero. Either wait ending unmet
// gives false. A closing settle pause follows, and the result is whether the view is still alive
// after it.
QCoro::Task<bool> CommentReturn::_showTargetPage(int page)
{
    QPointer<CommentReturn> self(this);
    // Named first: temporaries inside a co_await expression are not safe with GCC 12.
    const std::function<bool()> alive = [self, alive = _context.alive] { return self && alive(); };
    const std::function<bool()> stripReady = [self] { return self && self->_pager.strip()->isLaidOut(); };
    const auto timings = _restore.timings();
    const bool stripShown = co_await ScrollRestore::waitUntil(stripReady, alive, timings, this);
    if (!stripShown)
        co_return false;
    PageStrip *strip = _pager.strip();
    if (strip->pageInView() != page)
        strip->jumpTo(page);
    strip->ensurePage(page);
    const std::function<bool()> pageReady = [self, page] {
        TopicDetailPage *w = self ? self->_pager.pageWidget(page) : nullptr;
        return w && w->isLaidOut() && w->viewportHeight() > 0;
    };
    const bool pageShown = co_await ScrollRestore::waitUntil(pageReady, alive, timings, this);
    if (!pageShown)
        co_return false;
    const auto settle = std::chrono::milliseconds(timings.settleMs);
    co_await pauseFor(this, settle);
    co_return alive();
}

// Jumps to the measurer's estimated offset for the comment, clamped to the page's extent. It also
// records the index as the measurer's pending target, which _tryAlignVisible clears again. A
// number not on the page does nothing; a page not yet laid out only gets the pending target.
void CommentReturn::_performApproximateJump(int page, qint64 no)
{
    TopicDetailPage *w = _pager.pageWidget(page);
    if (!w)
        return;
    const int c = int(w->numbers().indexOf(no));
    if (c < 0)
        return;
    VariableListMeasurer &m = _pager.measurer(page);
    m.setPendingTarget(c);
    if (w->isLaidOut())
        w->jumpTo(reading::clampOffset(m.indexToOffset(c), w->maxExtent()));
}

// Succeeds only when the comment's tile exists on a laid-out page. The relayout makes the tile's y
// current before the page is scrolled to put its top at the offset.
bool CommentReturn::_tryAlignVisible(qint64 no, int page)
{
    TopicDetailPage *w = _pager.pageWidget(page);
    CommentTile *tile = w ? w->tileForNo(no) : nullptr;
    if (!tile || !w->isLaidOut())
        return false;
    w->relayout();
    w->jumpTo(tile->y());
    // The saved fraction belongs to the saved comment: a jump to any other
    // comment shows that comment from its top.
    TopicDetailController &vm = *_context.controller;
    if (_context.displayed->filter() == CommentFilterLevel::all && no == vm.savedCommentNo()) {
        const auto aligned = reading::alignedOffset(w->offset(), tile->height(), vm.savedLocalFraction(), w->maxExtent());
        if (aligned)
            w->jumpTo(*aligned);
    }
    // The fraction is cleared after every alignment, so it is applied at most once.
    vm.clearScrollFractionOnly();
    _pager.measurer(page).setPendingTarget(std::nullopt);
    return true;
}

// Polls until the comment is aligned. Each pass tries the exact alignment; failing that, it
// repeats the estimate jump and waits pollMs. ScrollRestore's nextAttempt limits the passes. False
// means the attempts ran out or the view went away.
QCoro::Task<bool> CommentReturn::_seekAndScrollToComment(int page, qint64 no)
{
    QPointer<CommentReturn> self(this);
    _performApproximateJump(page, no);
    _restore.startSeek();
    while (self && _alive() && _restore.nextAttempt()) {
        if (_tryAlignVisible(no, page)) {
            // Saved from the page once the restore flag has dropped; the
            // forward-only rule keeps an earlier comment from being written.
            _restore.seekSucceeded();
            _context.afterFrame(this, [this, page] { savePosition(page); });
            co_return true;
        }
        _performApproximateJump(page, no);
        const auto pause = std::chrono::milliseconds(_restore.timings().pollMs);
        co_await pauseFor(this, pause);
    }
    co_return false;
}

void CommentReturn::goToAnchor(qint64 no)
{
    // A jump from where no comment is in sight has no way back, not the
    // way back of an earlier jump.
    _returnNo.reset();
    if (const auto visible = _pager.commentInSight())
        _returnNo = *visible;
    // The jump is not awaited: the highlight and the notice appear at once, while the return may
    // still be running.
    jumpTo(no);
    _highlightNo = no;
    _context.redraw();
    if (!_highlightTimer) {
        _highlightTimer = new QTimer(this);
        _highlightTimer->setSingleShot(true);
        connect(_highlightTimer, &QTimer::timeout, this, [this] {
            _highlightNo.reset();
            _context.redraw();
        });
    }
    _highlightTimer->start(_highlightMs);
    QPointer<CommentReturn> self(this);
    NoticeBar::hideFrom(_context.view);
    // The way back reads _returnNo when the notice is pressed, so a later anchor that replaced or
    // cleared it decides where that press goes.
    NoticeBar::show(_context.view, QStringLiteral("移動しました"), QStringLiteral("元の位置に戻る"), [self] {
        if (self && self->_returnNo)
            self->jumpTo(*self->_returnNo);
    });
}
