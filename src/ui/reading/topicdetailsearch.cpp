// The detail view's in-topic search: its query and hits, stepping through
// them, and the two ways in (the side rail in wide views, the modal page in
// narrow ones).
#include "logic/topicdetailcontroller.h"
#include "logic/topicpages.h"
#include "logic/topicsearch.h"
#include "storage/settingsservice.h"
#include "ui/kit/apptoast.h"
#include "ui/reading/topicdetailview.h"
#include "ui/reading/topicsearchmodal.h"
#include "ui/reading/topicsearchrail.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>

void TopicDetailView::_updateSearchQuery(const QString &text)
{
    // The kept index is worked out before `_searchQuery` is overwritten, because `keptHitIndex`
    // compares the old query with the new one.
    const auto hits = topic_search::hitsFor(_vm->comments(), text);
    _searchHitIndex = topic_search::keptHitIndex(_searchHitIndex, _searchQuery, hits.query, int(hits.numbers.size()));
    _searchQuery = hits.query;
    _searchHits = hits.numbers;
    _redraw();
}

void TopicDetailView::_jumpToSearchHit(int step)
{
    if (_searchQuery.isEmpty() || _searchHits.isEmpty()) {
        AppToast::instance().show(this, QStringLiteral("検索結果がありません"));
        return;
    }
    // The index moves by `step` within the hit count. The jump goes through `_jumpToCommentNo`,
    // which restores to the hit's number.
    _searchHitIndex = topic_search::steppedHitIndex(_searchHitIndex, int(_searchHits.size()), step);
    // A hit the filter hides brings the filter back to all first.
    _jumpToCommentNo(_searchHits.at(_searchHitIndex));
}

void TopicDetailView::_handleSearchAction()
{
    // In a wide view the action toggles the rail. In a narrow one it always opens the modal page,
    // whatever the rail flag is.
    if (width() >= kRailMinWidth) {
        _railVisible = !_railVisible;
        _redraw();
    } else {
        _showSearchDialog();
    }
}

void TopicDetailView::_handleSearchFocus()
{
    if (width() < kRailMinWidth) {
        _showSearchDialog();
        return;
    }
    if (!_railVisible) {
        _railVisible = true;
        _redraw();
    }
    QPointer<TopicDetailView> self(this);
    // Focus is given a frame later, once a redraw has had time to build the rail.
    _afterFrame([self] {
        if (self && self->_rail) {
            self->_rail->field()->setFocus(Qt::ShortcutFocusReason);
            self->_rail->field()->selectAll();
        }
    });
}

void TopicDetailView::_showSearchDialog()
{
    QPointer<TopicDetailView> self(this);
    auto *modal = new TopicSearchModal(_vm->comments(), [self](const QString &text) {
        if (self)
            self->_updateSearchQuery(text);
    });
    // The modal reports query edits as they happen. A chosen comment is jumped to only from a
    // later turn, and numbers below 1 are ignored.
    connect(modal, &TopicSearchModal::commentChosen, this, [self](int no) {
        // After the page has closed.
        QTimer::singleShot(0, self, [self, no] {
            if (self && no > 0)
                self->_jumpToCommentNo(no);
        });
    });
    modal->present(this);
}

// The rail exists while it is wanted and the view is wide enough; narrowing
// hides it (its text goes), widening brings it back.
void TopicDetailView::_syncRail()
{
    const bool shown = _railVisible && width() >= kRailMinWidth;
    if (!shown) {
        if (_rail) {
            // Focus inside the rail is moved to the view before the rail is deleted, so keys keep
            // reaching the reader.
            const bool hadFocus = _rail->isAncestorOf(focusWidget());
            delete _rail;
            _rail = nullptr;
            if (hadFocus)
                setFocus(Qt::OtherFocusReason);
        }
        _railSlot->hide();
        return;
    }
    if (!_rail) {
        _rail = new TopicSearchRail(_railSlot);
        _railSlot->layout()->addWidget(_rail);
        QPointer<TopicDetailView> self(this);
        // Each rail callback checks the view through a QPointer, since the rail may call after the
        // view has begun to go.
        _rail->onFilterChanged = [self](CommentFilterLevel level) {
            if (self)
                self->_onFilterChanged(level);
        };
        _rail->onJump = [self](int no) {
            if (self)
                self->_jumpToCommentNo(no);
        };
        _rail->onPrevPage = [self] {
            if (self)
                self->_goPrevPage();
        };
        _rail->onNextPage = [self] {
            if (self)
                self->_goNextPage();
        };
        _rail->onClose = [self] {
            if (!self)
                return;
            self->_railVisible = false;
            self->_redraw();
        };
        _rail->onQueryChanged = [self](const QString &text) {
            if (self)
                self->_updateSearchQuery(text);
        };
    }
    // These are refreshed on every sync, not only when the rail is created, so colors, comments,
    // filter and page state follow the view.
    const SettingsService &settings = SettingsService::instance();
    _rail->setColors(settings.backgroundColor(), settings.getTextColor());
    _rail->setComments(_vm->comments(), _vm->commentsRevision());
    _rail->setFilterLevel(_filterLevel);
    _rail->setPages(_currentPage, _pageCountLive(), _hasPrev(), _hasNext());
    _railSlot->show();
}
