/*
 * Implements the page arithmetic and display decisions of the topic detail view as pure functions
 * of the displayed count, the current page and the filter level. Ranges, next and last-page tests
 * all derive from pageCount. The strip always has at least one page, so an empty topic still has a
 * last page 0, on which load-more is shown and may trigger.
 */
#include "logic/topicpages.h"

#include <algorithm>

namespace topic_pages {

// Ceiling division, with the max keeping a negative count at 0 pages. Example: 250 comments give
// (250 + 99) / 100 = 3 pages.
int pageCount(int displayedCount) { return std::max(0, displayedCount + kCommentsPerPage - 1) / kCommentsPerPage; }

int stripPageCount(int displayedCount) { return std::max(1, pageCount(displayedCount)); }

int clampPage(int page, int displayedCount)
{
    const int n = pageCount(displayedCount);
    return n == 0 ? 0 : std::clamp(page, 0, n - 1);
}

Range pageRange(int page, int displayedCount)
{
    Range r;
    if (page < 0)
        return r;
    // Both ends are clamped to the count. Example with 250 comments: page 2 gives [200, 250), page
    // 5 gives the empty [250, 250).
    r.first = std::min(page * kCommentsPerPage, std::max(0, displayedCount));
    r.end = std::min(r.first + kCommentsPerPage, std::max(0, displayedCount));
    return r;
}

int pageOfIndex(int displayedIndex) { return std::max(0, displayedIndex) / kCommentsPerPage; }

// With no comments pageCount is 0, so no page has a next one.
bool hasNext(int currentPage, int displayedCount) { return currentPage < pageCount(displayedCount) - 1; }

bool hasPrev(int currentPage) { return currentPage > 0; }

// Uses the strip count, so page 0 is the last page even when nothing is displayed.
bool isLastPage(int page, int displayedCount) { return page == stripPageCount(displayedCount) - 1; }

bool shouldLoadMore(const LoadMoreInput &in)
{
    // Never triggers while a position is restored, while a load runs, before layout, or with any
    // filter level other than all.
    if (in.restoring || in.loadingMore || !in.laidOut || in.filter != CommentFilterLevel::all)
        return false;
    if (!isLastPage(in.page, in.displayedCount))
        return false;
    // Both must hold: at most 300 points left below, and the strict comparison needs at least
    // 5,000,000 µs since the last load-more started.
    return in.extentAfter <= kLoadMoreDistance && in.sinceLastLoadUs > kLoadMoreMinGapUs;
}

bool showsPaging(int displayedCount) { return pageCount(displayedCount) > 1; }

QString pageIndicator(int currentPage, int displayedCount)
{
    // Pages are shown from 1: page index 1 of 250 comments reads "2 / 3".
    return QString::number(currentPage + 1) + QStringLiteral(" / ") + QString::number(pageCount(displayedCount));
}

bool showsNextHundred(int page, int displayedCount) { return page < stripPageCount(displayedCount) - 1; }

QString nextHundredLabel() { return QStringLiteral("次の100件へ"); }

bool showsLoadMore(int page, int displayedCount, CommentFilterLevel filter)
{
    return filter == CommentFilterLevel::all && isLastPage(page, displayedCount);
}

QString loadMoreLabel(bool loadingMore)
{
    return loadingMore ? QStringLiteral("読み込み中…") : QStringLiteral("さらに読み込む");
}

bool showsContinue(qint64 savedCommentNo, bool restoreDone, CommentFilterLevel filter)
{
    return savedCommentNo > 0 && !restoreDone && filter == CommentFilterLevel::all;
}

QString continueLabel(qint64 savedCommentNo) { return QStringLiteral("続き: No.") + QString::number(savedCommentNo); }

QString subtitle(const QString &postedAt, qint64 total, qint64 openerCount, CommentFilterLevel filter, int displayedCount)
{
    if (filter != CommentFilterLevel::all)
        return QStringLiteral("絞り込み中: ") + QString::number(displayedCount) + QStringLiteral("件を表示");
    return postedAt + QStringLiteral(" • コメント: ") + QString::number(total < 1 ? openerCount : total);
}

QString emptyText(CommentFilterLevel filter)
{
    return filter == CommentFilterLevel::all ? QStringLiteral("コメントがありません")
                                             : QStringLiteral("条件に合うコメントがありません");
}

QString loadFailedText() { return QStringLiteral("コメントを読み込めませんでした"); }

QString retryLabel() { return QStringLiteral("再試行"); }

QString storedShownText() { return QStringLiteral("コメントを読み込めませんでした（保存済みのコメントを表示）"); }

QString refreshFailedText(const QString &reason) { return QStringLiteral("データの更新に失敗しました: ") + reason; }

QString clearFilterLabel() { return QStringLiteral("フィルターを解除"); }

} // namespace topic_pages
