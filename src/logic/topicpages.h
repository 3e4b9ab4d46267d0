#pragma once
// Page arithmetic and the small decisions of the topic detail view: pages of
// 100 displayed comments, when to load more automatically, and the texts the
// view shows around its pages.
#include "core/records.h"

#include <QString>

namespace topic_pages {

inline constexpr int kCommentsPerPage = 100;
// Loading more starts when this much content or less is left below the viewport (points).
inline constexpr double kLoadMoreDistance = 300.0;
// Automatic load-more requests are more than this far apart (microseconds).
inline constexpr qint64 kLoadMoreMinGapUs = 4'999'999;
inline constexpr int kPageAnimationMs = 240;
inline constexpr double kRenderAhead = 1200.0;
inline constexpr double kRenderAheadRestoring = 50000.0;

// Pages of the displayed list: (count + 99) / 100, 0 for no comment.
int pageCount(int displayedCount);
// Pages of the strip: never fewer than one.
int stripPageCount(int displayedCount);
// p clamped to 0 … pageCount − 1 (0 when there is no page).
int clampPage(int page, int displayedCount);
// Displayed indexes [first, end) shown by page p; empty past the end.
struct Range {
    int first = 0;
    int end = 0;
    int size() const { return end - first; }
};
Range pageRange(int page, int displayedCount);
int pageOfIndex(int displayedIndex);
bool hasNext(int currentPage, int displayedCount);
bool hasPrev(int currentPage);
bool isLastPage(int page, int displayedCount);

// The automatic load-more trigger, asked on every scroll change of a page.
struct LoadMoreInput {
    bool restoring = false;
    bool loadingMore = false;
    bool laidOut = false;
    CommentFilterLevel filter = CommentFilterLevel::all;
    int page = 0;
    int displayedCount = 0;
    double extentAfter = 0.0;  // content left below the viewport, points
    qint64 sinceLastLoadUs = 0; // since the last load-more started
};
bool shouldLoadMore(const LoadMoreInput &in);

// --- what the view shows
// Pill between the chevrons: "2 / 5"; only when there is more than one page.
bool showsPaging(int displayedCount);
QString pageIndicator(int currentPage, int displayedCount);
// "次の100件へ" on every page but the last.
bool showsNextHundred(int page, int displayedCount);
QString nextHundredLabel();
// On the last page, only without a filter: "さらに読み込む" / "読み込み中…".
bool showsLoadMore(int page, int displayedCount, CommentFilterLevel filter);
QString loadMoreLabel(bool loadingMore);
// "続き: No." + the saved number, while the saved position was not reached
// and no filter is active.
bool showsContinue(qint64 savedCommentNo, bool restoreDone, CommentFilterLevel filter);
QString continueLabel(qint64 savedCommentNo);
// Subtitle under the title: posting time and total, or the filtered count.
// A total below 1 falls back to the opener's count.
QString subtitle(const QString &postedAt, qint64 total, qint64 openerCount, CommentFilterLevel filter, int displayedCount);
QString emptyText(CommentFilterLevel filter);
// A first page that failed with nothing stored: said as a failure, with the
// reason under it and a retry, never as an empty topic.
QString loadFailedText();
QString retryLabel();
// The first page failed but the store held some of the topic (its clips).
QString storedShownText();
// The reader asked for newer comments (F5, さらに読み込む) and the board failed.
QString refreshFailedText(const QString &reason);
QString clearFilterLabel();

} // namespace topic_pages
