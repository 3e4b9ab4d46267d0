#pragma once
// The reading view's pages: a horizontal strip of pages of 100 displayed
// comments (which pages are built, released and shown is the strip's), the
// page in view, the offset left behind on each page, the measurers the pages
// share with the return to a comment, the comment in sight, and loading newer
// comments at the end of the last page.
#include "logic/scrollrestore.h"
#include "ui/reading/readingcontext.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>

#include <map>
#include <memory>
#include <optional>

class CommentTile;
class PageStrip;
class TopicDetailPage;
class VariableListMeasurer;

class TopicPager : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // A return to a comment runs: no automatic load-more, no offset restore.
        std::function<bool()> restoring;
        // Gives a tile of a new or refreshed page its actions and state.
        std::function<void(CommentTile *tile)> setupTile;
        // The position in sight on this page is worth saving (the page is
        // left, its scrolling ended).
        std::function<void(int page)> savePosition;
    };
    // The strip is made inside `area` (which the view sizes and places).
    TopicPager(ReadingContext context, Hooks hooks, ScrollRestoreTimings timings, QWidget *area);
    ~TopicPager() override;

    PageStrip *strip() const { return _strip; }
    int currentPage() const { return _currentPage; }
    int pageCount() const;
    bool hasNext() const;
    bool hasPrev() const;
    TopicDetailPage *pageWidget(int page) const;
    TopicDetailPage *currentPageWidget() const { return pageWidget(_currentPage); }
    VariableListMeasurer &measurer(int page);

    // The displayed comments changed (or only their drawing): the strip's
    // page count, the page in view and every built page follow.
    void refresh();
    // Applied to every page, built or to come (TopicDetailPage::setClearance).
    void setClearance(const QMargins &clearance);
    // The current page is `page` before the strip has moved there (a filter
    // change starts over at the first page); jumpStripTo moves the strip.
    void setCurrentPage(int page) { _currentPage = page; }
    void jumpStripTo(int page);

    void goToPage(int page);
    void goNextPage();
    void goPrevPage();

    // The offset of the page in view is kept for a return to it; forgetting
    // one makes its page open at the top.
    void keepCurrentOffset();
    void forgetOffset(int page) { _pageOffsets.remove(page); }
    void forgetOffsets() { _pageOffsets.clear(); }

    // The comment at the top of the current page's viewport; none when the
    // page is empty or not laid out.
    std::optional<qint64> commentInSight();

    // Newer comments from the board, once at a time; the last page shows a
    // spinner meanwhile. Asked for by the reader (F5, さらに読み込む), a
    // failure is said with a toast; the automatic load at the bottom only logs it.
    QCoro::Task<> fetchMore(bool askedByReader = false);
    bool isLoadingMore() const { return _loadingMore; }

    // Drops every page (the view is going).
    void clearPages();

private:
    void _refreshPage(TopicDetailPage *page);
    void _onPageInView(int page);
    void _onPageScrolled(int page);
    QCoro::Task<> _restorePageOffset(int page, double offset);

    ReadingContext _context;
    Hooks _hooks;
    ScrollRestoreTimings _timings;
    PageStrip *_strip = nullptr;
    QMargins _clearance;
    std::map<int, std::unique_ptr<VariableListMeasurer>> _measurers;
    QHash<int, double> _pageOffsets;
    int _currentPage = 0;
    bool _loadingMore = false;
    qint64 _lastLoadMoreAtUs = 0;
};
