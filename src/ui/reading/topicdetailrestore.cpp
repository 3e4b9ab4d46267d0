// The detail view's return to a comment and its position saving: taking a
// position from a page, the approximate jump by the page's measurer and the
// exact alignment on the comment's tile.
#include "logic/commentfilters.h"
#include "logic/pause.h"
#include "logic/readingposition.h"
#include "logic/topicdetailcontroller.h"
#include "logic/topicpages.h"
#include "ui/reading/pagestrip.h"
#include "ui/reading/commenttile.h"
#include "ui/reading/topicdetailpage.h"
#include "ui/reading/topicdetailview.h"

#include <QLoggingCategory>

#include <chrono>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcDetailView)

void TopicDetailView::_saveFromPage(int page)
{
    // Reads the page's scroll position back into the controller: the page's slice of `_positions`
    // (the comments shown under the filter) and a PageState go to `reading::saveFromPage`. That
    // call may return nothing, and then nothing is written. When it returns something, its comment
    // index and in-comment fraction are stored.
    TopicDetailPage *w = pageWidget(page);
    if (!w || _disposed)
        return;
    const auto range = topic_pages::pageRange(page, int(_positions.size()));
    const QList<int> pagePositions = _positions.mid(range.first, range.size());
    reading::PageState state;
    state.restoring = _restore.restoring();
    state.filter = _filterLevel;
    state.laidOut = w->isLaidOut();
    state.controllerCommentCount = int(_vm->comments().size());
    state.scrollOffset = w->offset();
    if (const auto save = reading::saveFromPage(state, pagePositions, _measForPage(page)))
        _vm->saveScrollByIndexAndFraction(save->commentIndex, save->fraction);
}

QCoro::Task<> TopicDetailView::_jumpToCommentNo(int no)
{
    // A comment the current filter already shows is restored at once. Any other comment first
    // switches the filter to all. The restore then runs from a later event-loop turn, so the
    // `self` guard covers a view destroyed in between.
    if (comment_filters::displayedIndexOfNo(_vm->comments(), _positions, no)) {
        co_await _tryRestoreIfNeeded(no);
        co_return;
    }
    QPointer<TopicDetailView> self(this);
    _ensureAllFilterThen([self, no] {
        if (self)
            self->_tryRestoreIfNeeded(no);
    });
}

QCoro::Task<> TopicDetailView::_tryRestoreIfNeeded(std::optional<int> targetNo)
{
    // A jump asked for while another return runs is kept and made after it
    // (the last one asked wins), so quick key presses are not lost.
    if (targetNo && _restore.restoring()) {
        _queuedJumpNo = *targetNo;
        co_return;
    }
    // `begin` chooses among three outcomes. `nothing` still redraws, so the controls leave their
    // restoring state. Any outcome other than `run` stops here.
    const auto decision = _restore.begin(targetNo, _vm->isLoading(), _vm->savedCommentNo());
    if (decision == ScrollRestore::Decision::nothing)
        _redraw();
    if (decision != ScrollRestore::Decision::run)
        co_return;
    QPointer<TopicDetailView> self(this);
    // Kept in a local so the code after the awaits reaches the controller through it rather than
    // through a member of a view that may be gone.
    auto vm = _vm;
    const int target = _restore.target();
    _redraw();
    bool reached = false;
    try {
        bool available = false;
        // Only with the all filter is the controller asked to load the target's comments. Under
        // any other filter nothing is fetched, so the target counts only if it is already among
        // the displayed comments.
        if (_filterLevel == CommentFilterLevel::all) {
            co_await vm->ensureContainsNo(target);
            available = self && !_disposed && vm->holdsNo(target);
        } else {
            available = comment_filters::displayedIndexOfNo(vm->comments(), _positions, target).has_value();
        }
        if (available && self && !_disposed) {
            _redraw();
            // The index is looked up again after the awaited load and redraw, because they can
            // change the comments and their positions. `showTargetAt` turns the index into the
            // page to show.
            if (const auto index = comment_filters::displayedIndexOfNo(vm->comments(), _positions, target)) {
                const int page = _restore.showTargetAt(*index);
                const bool shown = co_await _showTargetPage(page);
                if (shown && self && !_disposed) {
                    reached = co_await _seekAndScrollToComment(page, target);
                }
            }
        }
    } catch (const std::exception &e) {
        qCDebug(lcDetailView) << "❌ [TopicDetailView] restore failed:" << e.what();
    }
    if (!self || _disposed)
        co_return;
    // Finish: the flags drop and the page is measured again on its next build.
    _restore.finish();
    // A run whose seek never reached the target is reported as failed after `finish`. That report
    // can make `retriesAfterFailedSeek` below allow another try.
    if (!reached)
        _restore.runFailed();
    _measForPage(_currentPage).setMeasureRequest(true);
    _redraw();
    // A queued jump is taken before any retry. `exchange` clears it, so it runs exactly once. It
    // runs after a frame, when this run's redraw has been drawn.
    if (const auto queued = std::exchange(_queuedJumpNo, std::nullopt)) {
        const int no = *queued;
        _afterFrame([this, no] { _tryRestoreIfNeeded(no); });
    } else if (!reached && _restore.retriesAfterFailedSeek(_filterLevel == CommentFilterLevel::all)) {
        // The retry passes no target, so `begin` picks its target itself.
        _afterFrames(_restore.retryDelayMs(), [this] { _tryRestoreIfNeeded(); });
    }
}

// Makes the target page ready to seek in. It waits for the strip's layout, moves the strip only
// when another page is in view, and builds the page. It then waits until the page is laid out with
// a nonzero viewport and pauses for `settleMs`. The result is false when either wait fails or the
// view is gone by the end.
QCoro::Task<bool> TopicDetailView::_showTargetPage(int page)
{
    QPointer<TopicDetailView> self(this);
    // Named first: temporaries inside a co_await expression are not safe with GCC 12.
    const std::function<bool()> alive = [self] { return self && !self->_disposed; };
    const std::function<bool()> stripReady = [self] { return self && self->_strip->isLaidOut(); };
    const auto timings = _restore.timings();
    const bool stripShown = co_await ScrollRestore::waitUntil(stripReady, alive, timings, this);
    if (!stripShown)
        co_return false;
    if (_strip->pageInView() != page)
        _strip->jumpTo(page);
    _strip->ensurePage(page);
    const std::function<bool()> pageReady = [self, page] {
        TopicDetailPage *w = self ? self->pageWidget(page) : nullptr;
        return w && w->isLaidOut() && w->viewportHeight() > 0;
    };
    const bool pageShown = co_await ScrollRestore::waitUntil(pageReady, alive, timings, this);
    if (!pageShown)
        co_return false;
    const auto settle = std::chrono::milliseconds(timings.settleMs);
    co_await pauseFor(this, settle);
    co_return alive();
}

// Gets near the comment before its tile can be trusted. Its index within the page goes to the
// measurer as the pending target. If the page is laid out, it jumps to the measurer's estimated
// offset, limited to `maxExtent`. A number not on the page does nothing.
void TopicDetailView::_performApproximateJump(int page, int no)
{
    TopicDetailPage *w = pageWidget(page);
    if (!w)
        return;
    const int c = int(w->numbers().indexOf(no));
    if (c < 0)
        return;
    VariableListMeasurer &m = _measForPage(page);
    m.setPendingTarget(c);
    if (w->isLaidOut())
        w->jumpTo(reading::clampOffset(m.indexToOffset(c), w->maxExtent()));
}

bool TopicDetailView::_tryAlignVisible(int no, int page)
{
    TopicDetailPage *w = pageWidget(page);
    CommentTile *tile = w ? w->tileForNo(no) : nullptr;
    if (!tile || !w->isLaidOut())
        return false;
    // Laid out again first, so that `tile->y()` is the tile's current place and not one from an
    // older layout.
    w->relayout();
    w->jumpTo(tile->y());
    // The saved fraction belongs to the saved comment: a jump to any other
    // comment shows that comment from its top.
    if (_filterLevel == CommentFilterLevel::all && no == _vm->savedCommentNo()) {
        const auto aligned = reading::alignedOffset(w->offset(), tile->height(), _vm->savedLocalFraction(), w->maxExtent());
        if (aligned)
            w->jumpTo(*aligned);
    }
    // Once aligned, the saved fraction and the measurer's pending target are cleared, so neither
    // applies to a later layout.
    _vm->clearScrollFractionOnly();
    _measForPage(page).setPendingTarget(std::nullopt);
    return true;
}

QCoro::Task<bool> TopicDetailView::_seekAndScrollToComment(int page, int no)
{
    QPointer<TopicDetailView> self(this);
    // The loop makes one exact alignment try per attempt that `nextAttempt` allows. Between failed
    // tries it jumps near the comment again, since measured heights may have changed, and waits
    // `pollMs`. When the attempts run out it returns false.
    _performApproximateJump(page, no);
    _restore.startSeek();
    while (self && !_disposed && _restore.nextAttempt()) {
        if (_tryAlignVisible(no, page)) {
            // Saved from the page once the restore flag has dropped; the
            // forward-only rule keeps an earlier comment from being written.
            _restore.seekSucceeded();
            _afterFrame([this, page] { _saveFromPage(page); });
            co_return true;
        }
        _performApproximateJump(page, no);
        const auto pause = std::chrono::milliseconds(_restore.timings().pollMs);
        co_await pauseFor(this, pause);
    }
    co_return false;
}

QCoro::Task<> TopicDetailView::_restorePageOffset(int page, double offset)
{
    QPointer<TopicDetailView> self(this);
    // The wait's result is ignored. On a timeout the offset is still applied to the page if the
    // view is alive and the page exists, and `restoredPageOffset` may decline it.
    const std::function<bool()> ready = [self, page] {
        TopicDetailPage *w = self ? self->pageWidget(page) : nullptr;
        return w && w->isLaidOut() && w->viewportHeight() > 0;
    };
    const std::function<bool()> alive = [self] { return self && !self->_disposed; };
    const auto timings = _restore.timings();
    co_await ScrollRestore::waitUntil(ready, alive, timings, this);
    if (!self || _disposed)
        co_return;
    if (TopicDetailPage *w = pageWidget(page)) {
        if (const auto target = reading::restoredPageOffset(offset, w->maxExtent()))
            w->jumpTo(*target);
    }
}
