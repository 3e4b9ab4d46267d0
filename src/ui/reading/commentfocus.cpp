/*
 * Keeps the number of the reading view's focused comment and turns keyboard moves into scrolls or
 * page jumps. A move first checks whether the focused tile still lies inside where the current
 * page's scroll will end; if it doesn't, focusStep starts from the first comment in sight instead.
 * The new number is stored, the old tile's mark is cleared and the new one's set, and then the
 * tile is scrolled into sight or, when it is on another page, handed to CommentReturn's jumpTo.
 * activate, reply and clip pass the focused comment to the hooks, and only while it is displayed.
 */
#include "ui/reading/commentfocus.h"

#include "logic/displayedcomments.h"
#include "logic/topicdetailcontroller.h"
#include "logic/topicnavigation.h"
#include "ui/reading/commentreturn.h"
#include "ui/reading/commenttile.h"
#include "ui/reading/topicdetailpage.h"
#include "ui/reading/topicpager.h"

#include <QAccessible>

namespace {
constexpr int kMargin = 12;  // points kept clear around a comment brought into sight
// Duration in milliseconds of the scroll animation that brings a focused comment into sight.
constexpr int kScrollMs = 100;
} // namespace

CommentFocus::CommentFocus(ReadingContext context, Hooks hooks, TopicPager &pager, CommentReturn &returner,
                           QObject *parent)
    : QObject(parent), _context(std::move(context)), _hooks(std::move(hooks)), _pager(pager), _return(returner)
{
}

std::optional<Comment> CommentFocus::focusedComment() const
{
    if (!_focusedNo)
        return std::nullopt;
    const auto index = _context.displayed->indexOfNo(*_focusedNo);
    // The number stays set after its comment is no longer in the displayed list; then there is no
    // focused comment to return.
    if (!index)
        return std::nullopt;
    return _context.displayed->comments().at(*index);
}

CommentTile *CommentFocus::_tileOf(qint64 no) const
{
    const auto page = _context.displayed->pageOfNo(no);
    // Without a page, or without a widget for that page, there is no tile and the result is
    // nullptr.
    TopicDetailPage *w = page ? _pager.pageWidget(*page) : nullptr;
    return w ? w->tileForNo(no) : nullptr;
}

std::optional<int> CommentFocus::_focusedIndexInSight() const
{
    if (!_focusedNo)
        return std::nullopt;
    const auto index = _context.displayed->indexOfNo(*_focusedNo);
    TopicDetailPage *page = _pager.currentPageWidget();
    CommentTile *tile = _tileOf(*_focusedNo);
    // The tile must sit on the current page's content widget. A tile on another page, or a page
    // not laid out yet, counts as out of sight.
    if (!index || !page || !page->isLaidOut() || !tile || tile->parentWidget() != page->widget())
        return std::nullopt;
    // Where a running scroll ends: keys pressed in a row follow each other.
    const double top = page->scrollTarget();
    const double bottom = top + page->viewportHeight();
    // Out of sight only when the tile lies wholly above or wholly below; a partly visible tile
    // keeps the focus as the move's starting point.
    if (tile->y() + tile->height() <= top || tile->y() >= bottom)
        return std::nullopt;
    return index;
}

std::optional<int> CommentFocus::_firstIndexInSight() const
{
    TopicDetailPage *page = _pager.currentPageWidget();
    if (page && page->isLaidOut()) {
        const double top = page->scrollTarget();
        const double bottom = top + page->viewportHeight();
        for (CommentTile *tile : page->tiles()) {
            // The first tile whose top is at or below the scroll target, with one point of slack,
            // and above the viewport's bottom.
            if (tile->y() + 1 >= top && tile->y() < bottom)
                return _context.displayed->indexOfNo(tile->commentNo());
        }
    }
    // With no laid-out page, or no tile starting in the viewport, the pager's own comment in sight
    // is the fallback.
    if (const auto no = _pager.commentInSight())
        return _context.displayed->indexOfNo(*no);
    return std::nullopt;
}

void CommentFocus::move(int step)
{
    // focusStep gets the count, the focused index only when it is in sight, the step and the first
    // index in sight. An empty result leaves the focus and the scroll unchanged.
    const auto target = topic_navigation::focusStep(_context.displayed->count(), _focusedIndexInSight(), step,
                                                    _firstIndexInSight());
    if (!target)
        return;
    const qint64 no = _context.displayed->comments().at(*target).no;
    const auto previous = _focusedNo;
    // Stored before _mark so that _mark can tell the old tile from the new one and mark the new
    // one.
    _focusedNo = no;
    _mark(previous);
    _keepInSight(no);
}

void CommentFocus::focusNo(qint64 no)
{
    const auto previous = _focusedNo;
    _focusedNo = no;
    // Unlike move, this does not scroll.
    _mark(previous);
}

void CommentFocus::_keepInSight(qint64 no)
{
    const auto page = _context.displayed->pageOfNo(no);
    TopicDetailPage *w = _pager.currentPageWidget();
    CommentTile *tile = _tileOf(no);
    // A comment on another page, or one whose tile isn't available, is reached through
    // CommentReturn instead of a scroll.
    if (!page || *page != _pager.currentPage() || !w || !w->isLaidOut() || !tile) {
        _return.jumpTo(no); // another page: shown with the comment at the top
        return;
    }
    const double top = w->scrollTarget();
    const double height = w->viewportHeight();
    const double y = tile->y();
    const double h = tile->height();
    // Above the top plus half a margin, the tile is scrolled to sit one margin below the top. Past
    // the bottom, the tile's bottom is brought one margin above the viewport's bottom. For
    // example, with viewport 600 at top 0 and a tile at y 580 that is 100 high, the scroll goes to
    // 580 + 100 - 600 + 12 = 92.
    if (y < top + kMargin / 2.0) {
        w->animateTo(y - kMargin, kScrollMs);
    } else if (y + h > top + height) {
        // A comment taller than the page shows from its start.
        w->animateTo(h + 2 * kMargin > height ? y - kMargin : y + h - height + kMargin, kScrollMs);
    }
}

void CommentFocus::activate()
{
    const auto comment = focusedComment();
    if (!comment)
        return;
    // A non-empty rule means the comment is collapsed; it goes to openMuted rather than to a
    // sheet.
    if (!_hooks.collapsedRule(*comment).isEmpty())
        _hooks.openMuted(comment->no);
    else
        _hooks.openSheet(*comment);
}

void CommentFocus::reply()
{
    if (const auto comment = focusedComment())
        _hooks.reply(*comment);
}

void CommentFocus::clip()
{
    if (const auto comment = focusedComment())
        _hooks.clip(*comment);
}

// The mark shows only while the reading view holds the keyboard focus; the focused number is kept
// either way.
bool CommentFocus::_showsMark() const { return _context.view->hasFocus(); }

void CommentFocus::setupTile(CommentTile *tile)
{
    tile->setFocusMarked(_focusedNo && *_focusedNo == tile->commentNo() && _showsMark());
    // The tile's callback holds a guarded pointer, so a click after this object is destroyed does
    // nothing.
    QPointer<CommentFocus> self(this);
    const qint64 no = tile->commentNo();
    tile->onFocusRequest = [self, no] {
        if (self)
            self->focusNo(no);
    };
}

void CommentFocus::_mark(std::optional<qint64> previous)
{
    // The old tile is unmarked only when the focus really moved. Refocusing the same number leaves
    // its tile for viewFocusChanged to mark.
    if (previous && previous != _focusedNo)
        if (CommentTile *tile = _tileOf(*previous))
            tile->setFocusMarked(false);
    viewFocusChanged();
}

void CommentFocus::viewFocusChanged()
{
    CommentTile *tile = _focusedNo ? _tileOf(*_focusedNo) : nullptr;
    // The focused comment may have no tile; then no mark is set and no accessibility event is
    // sent.
    if (!tile)
        return;
    tile->setFocusMarked(_showsMark());
    if (_showsMark()) {
        // A screen reader follows the focused comment.
        QAccessibleEvent event(tile, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}
