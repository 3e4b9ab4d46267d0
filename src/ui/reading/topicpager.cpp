/*
 * Drives a horizontal strip of topic detail pages. The strip's factory builds each page with its
 * own measurer, the tile setup and its signal wiring, and refresh and _refreshPage push the
 * displayed comments and the footer state into built pages. When the strip reports a new page in
 * view, the old page's offset is kept and saved, and a kept offset for the new page is restored
 * once that page is laid out. Scrolling feeds topic_pages::shouldLoadMore, and fetchMore runs the
 * controller's delta fetch, with _loadingMore blocking a second load. commentInSight maps the
 * current page's offset through its measurer to a comment number.
 */
#include "ui/reading/topicpager.h"

#include "core/errors.h"
#include "logic/displayedcomments.h"
#include "logic/readingposition.h"
#include "logic/topicdetailcontroller.h"
#include "logic/topicpages.h"
#include "logic/variablelistmeasurer.h"
#include "storage/settingsservice.h"
#include "ui/kit/apptoast.h"
#include "ui/reading/pagestrip.h"
#include "ui/reading/topicdetailpage.h"

#include <QDateTime>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDetailView)

namespace {
// Milliseconds scaled to microseconds, so the resolution is still one millisecond. It is compared
// with _lastLoadMoreAtUs to space out automatic loads.
qint64 nowUs() { return QDateTime::currentMSecsSinceEpoch() * 1000; }
} // namespace

TopicPager::TopicPager(ReadingContext context, Hooks hooks, ScrollRestoreTimings timings, QWidget *area)
    : QObject(area), _context(std::move(context)), _hooks(std::move(hooks)), _timings(timings)
{
    // Runs whenever the strip builds a page. Each lambda captures the page's index, so scrolled
    // and scrollEnded report the right page without a lookup.
    _strip = new PageStrip(
        [this](int index, QWidget *parent) -> QWidget * {
            // The page holds a reference into _measurers. std::map keeps element addresses stable
            // as other pages insert theirs, and no shown code erases an entry.
            auto *page = new TopicDetailPage(index, measurer(index), parent);
            page->setTileSetup(_hooks.setupTile);
            connect(page, &TopicDetailPage::nextRequested, this, &TopicPager::goNextPage);
            connect(page, &TopicDetailPage::loadMoreRequested, this, [this] { fetchMore(true); });
            connect(page, &TopicDetailPage::scrolled, this, [this, index] { _onPageScrolled(index); });
            connect(page, &TopicDetailPage::scrollEnded, this, [this, index] { _hooks.savePosition(index); });
            // A newly built page gets the current comments, clearance and footer here, because
            // refresh only reaches pages already built.
            _refreshPage(page);
            return page;
        },
        area);
    connect(_strip, &PageStrip::pageInViewChanged, this, &TopicPager::_onPageInView);
    // A drag cancels pending presses on every built page, so a swipe isn't also taken as a tap on
    // a tile.
    connect(_strip, &PageStrip::dragStarted, this, [this] {
        for (QWidget *w : _strip->pages())
            static_cast<TopicDetailPage *>(w)->cancelPresses();
    });
}

TopicPager::~TopicPager() = default;

int TopicPager::pageCount() const { return _context.displayed->pageCount(); }
bool TopicPager::hasNext() const { return topic_pages::hasNext(_currentPage, _context.displayed->count()); }
bool TopicPager::hasPrev() const { return topic_pages::hasPrev(_currentPage); }

TopicDetailPage *TopicPager::pageWidget(int page) const
{
    return static_cast<TopicDetailPage *>(_strip->page(page));
}

VariableListMeasurer &TopicPager::measurer(int page)
{
    // operator[] inserts an empty pointer for a page seen for the first time, which is then
    // filled. Later calls hand back the same measurer.
    auto &m = _measurers[page];
    if (!m)
        m = std::make_unique<VariableListMeasurer>();
    return *m;
}

void TopicPager::refresh()
{
    const int count = _context.displayed->count();
    // The page count follows the displayed count first, so the clamp and the page refreshes work
    // against the new number of pages.
    _strip->setPageCount(topic_pages::stripPageCount(count));
    _currentPage = topic_pages::clampPage(_currentPage, count);
    for (QWidget *w : _strip->pages())
        _refreshPage(static_cast<TopicDetailPage *>(w));
}

void TopicPager::setClearance(const QMargins &clearance)
{
    _clearance = clearance;
    for (QWidget *w : _strip->pages())
        static_cast<TopicDetailPage *>(w)->setClearance(clearance);
}

void TopicPager::_refreshPage(TopicDetailPage *page)
{
    page->setClearance(_clearance);
    const DisplayedComments &displayed = *_context.displayed;
    const int count = displayed.count();
    // The font size is read from settings on every refresh, so a font change reaches built pages
    // through refresh.
    page->setComments(displayed.commentsOfPage(page->pageIndex()), SettingsService::instance().fontSize());
    TopicDetailPage::Footer footer;
    footer.showsNext = topic_pages::showsNextHundred(page->pageIndex(), count);
    footer.showsLoadMore = topic_pages::showsLoadMore(page->pageIndex(), count, displayed.filter());
    // The spinner shows only on the last page, and only while a fetch runs.
    footer.loadingMore = _loadingMore && topic_pages::isLastPage(page->pageIndex(), count);
    page->setFooter(footer);
}

void TopicPager::jumpStripTo(int page)
{
    if (_strip->isLaidOut())
        _strip->jumpTo(page);
}

void TopicPager::keepCurrentOffset()
{
    if (TopicDetailPage *current = currentPageWidget(); current && current->isLaidOut())
        _pageOffsets[_currentPage] = current->offset();
}

void TopicPager::goToPage(int page)
{
    // Out-of-range requests are clamped rather than refused. _currentPage itself changes only
    // later, when the strip reports the page through _onPageInView.
    page = topic_pages::clampPage(page, _context.displayed->count());
    if (!_strip->isLaidOut())
        return;
    keepCurrentOffset();
    _hooks.savePosition(_currentPage);
    _strip->animateTo(page);
}

void TopicPager::goNextPage()
{
    if (hasNext())
        goToPage(_currentPage + 1);
}

void TopicPager::goPrevPage()
{
    if (_currentPage > 0)
        goToPage(_currentPage - 1);
}

void TopicPager::_onPageInView(int page)
{
    // A repeated report for the current page does nothing, so its offset isn't saved twice.
    if (page == _currentPage)
        return;
    keepCurrentOffset();
    _hooks.savePosition(_currentPage);
    _currentPage = page;
    _context.redraw();
    // A page never left before reads 0.0, and no restore is scheduled for it. Restoring is also
    // skipped while a return to a comment runs, so the two don't fight over the scroll position.
    const double offset = _pageOffsets.value(page, 0.0);
    if (offset > 0 && !_hooks.restoring())
        _context.afterFrame(this, [this, page, offset] { _restorePageOffset(page, offset); });
}

QCoro::Task<> TopicPager::_restorePageOffset(int page, double offset)
{
    // The coroutine can outlive the pager. The QPointer lets ready and alive see that deletion
    // instead of touching a dangling this.
    QPointer<TopicPager> self(this);
    const std::function<bool()> ready = [self, page] {
        TopicDetailPage *w = self ? self->pageWidget(page) : nullptr;
        return w && w->isLaidOut() && w->viewportHeight() > 0;
    };
    const std::function<bool()> alive = [self, alive = _context.alive] { return self && alive(); };
    co_await ScrollRestore::waitUntil(ready, alive, _timings, this);
    // alive is checked again after the wait, because the pager or the view may have gone while
    // suspended.
    if (!alive())
        co_return;
    if (TopicDetailPage *w = pageWidget(page)) {
        // restoredPageOffset is given the page's current maxExtent, so it can decline or adjust an
        // offset kept when the page was measured differently. No jump happens when it returns
        // empty.
        if (const auto target = reading::restoredPageOffset(offset, w->maxExtent()))
            w->jumpTo(*target);
    }
}

void TopicPager::_onPageScrolled(int page)
{
    TopicDetailPage *w = pageWidget(page);
    if (!w)
        return;
    // Every condition for an automatic load goes into one LoadMoreInput, and
    // topic_pages::shouldLoadMore decides. Before any load, _lastLoadMoreAtUs is 0, so
    // sinceLastLoadUs is very large.
    topic_pages::LoadMoreInput in;
    in.restoring = _hooks.restoring();
    in.loadingMore = _loadingMore;
    in.laidOut = w->isLaidOut();
    in.filter = _context.displayed->filter();
    in.page = page;
    in.displayedCount = _context.displayed->count();
    in.extentAfter = w->extentAfter();
    in.sinceLastLoadUs = nowUs() - _lastLoadMoreAtUs;
    if (topic_pages::shouldLoadMore(in))
        fetchMore();
}

QCoro::Task<> TopicPager::fetchMore(bool askedByReader)
{
    // A call while a fetch runs returns at once, so requests from the reader and automatic loads
    // never overlap.
    if (_loadingMore)
        co_return;
    QPointer<TopicPager> self(this);
    // alive is held as a local, so it can still be called after the suspension even if the pager
    // is gone.
    const auto alive = _context.alive;
    auto vm = _context.controller;
    // The time is stamped before the fetch, so the spacing between loads counts from the start of
    // a load.
    _lastLoadMoreAtUs = nowUs();
    _loadingMore = true;
    _context.redraw();
    try {
        co_await vm->fetchDelta();
    } catch (const std::exception &e) {
        qCDebug(lcDetailView) << "❌ [TopicDetailView] delta failed:" << e.what();
        // After the suspension, members are touched only if both the pager and its view are still
        // alive.
        if (self && alive()) {
            _loadingMore = false;
            _context.redraw();
            if (askedByReader) {
                // An app error shows its own message. Any other exception falls back to what().
                const auto *lumie = dynamic_cast<const LumieError *>(&e);
                AppToast::instance().show(_context.view, topic_pages::refreshFailedText(
                                                             lumie ? lumie->message() : QString::fromUtf8(e.what())));
            }
        }
        co_return;
    }
    if (!self || !alive())
        co_return;
    _loadingMore = false;
    _context.redraw();
}

std::optional<qint64> TopicPager::commentInSight()
{
    if (_context.controller->comments().isEmpty())
        return std::nullopt;
    TopicDetailPage *w = currentPageWidget();
    const auto range = topic_pages::pageRange(_currentPage, _context.displayed->count());
    if (!w || range.size() <= 0 || !w->isLaidOut())
        return std::nullopt;
    // positionOnPage may find no item for the offset, and then no comment is reported.
    const auto p = reading::positionOnPage(measurer(_currentPage), range.size(), w->offset());
    if (!p)
        return std::nullopt;
    // The item index is relative to the page. noOnPage turns it into the comment's number.
    return _context.displayed->noOnPage(_currentPage, p->itemIndex);
}

void TopicPager::clearPages() { _strip->clearPages(); }
