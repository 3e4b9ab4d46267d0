/*
 * Holds the in-topic search state (the query, the numbers of the comments that hit, and the
 * current hit index) and drives whichever surface shows it. updateQuery recomputes the hits from
 * the controller's comments and asks for a redraw. Each redraw calls sync, which creates,
 * refreshes or deletes the side rail depending on whether it is wanted and the view is at least
 * kRailMinWidth wide. Narrow views present a modal page that feeds the same updateQuery. The
 * callbacks given to the rail, the modal and the timers hold a QPointer to this object and do
 * nothing once it is gone.
 */
#include "ui/reading/intopicsearch.h"

#include "core/archivetext.h"
#include "logic/displayedcomments.h"
#include "logic/topicdetailcontroller.h"
#include "logic/topicsearch.h"
#include "storage/settingsservice.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/kitstyle.h"
#include "ui/reading/commentreturn.h"
#include "ui/reading/topicpager.h"
#include "ui/reading/topicsearchmodal.h"
#include "ui/reading/topicsearchrail.h"
#include "ui/reading/topicsearchresults.h"

#include <QHBoxLayout>
#include <QLineEdit>

InTopicSearch::InTopicSearch(ReadingContext context, Hooks hooks, TopicPager &pager, CommentReturn &returner,
                             QWidget *slotParent)
    : QObject(slotParent), _context(std::move(context)), _hooks(std::move(hooks)), _pager(pager), _return(returner)
{
    // The slot and its separator persist, while sync adds and deletes the rail inside it. The slot
    // stays hidden until sync shows it.
    _railSlot = new QWidget(slotParent);
    auto *railLayout = new QHBoxLayout(_railSlot);
    railLayout->setContentsMargins(0, 0, 0, 0);
    railLayout->setSpacing(0);
    railLayout->addWidget(new KitSeparator(Qt::Vertical, _railSlot));
    _railSlot->hide();
}

void InTopicSearch::updateQuery(const QString &text)
{
    const auto found = topic_search::hitsFor(_context.controller->comments(), text);
    // The new index is computed from the old index and the old and new queries before _query is
    // overwritten.
    _hitIndex = topic_search::keptHitIndex(_hitIndex, _query, found.query, int(found.numbers.size()));
    _query = found.query;
    _hits = found.numbers;
    // The redraw reaches sync, which pushes the new query and hits into the rail.
    _context.redraw();
}

namespace {
QStringList wordsToMark(const QString &query)
{
    // An empty query, or one topic_search reads as a comment number, marks nothing.
    if (query.isEmpty() || topic_search::numberInText(query))
        return {};
    return archivetext::parseQuery(query).words;
}
} // namespace

QStringList InTopicSearch::markedWords() const
{
    // While the rail exists the live query decides; otherwise the words saved from the last modal
    // choice apply.
    return _rail ? wordsToMark(_query) : _modalWords;
}

void InTopicSearch::stepHit(int step)
{
    if (_query.isEmpty() || _hits.isEmpty()) {
        AppToast::instance().show(_context.view, QStringLiteral("検索結果がありません"));
        return;
    }
    // The index is stored before the jump, so the next step continues from this hit.
    _hitIndex = topic_search::steppedHitIndex(_hitIndex, int(_hits.size()), step);
    // A hit the filter hides brings the filter back to all first.
    _return.jumpTo(_hits.at(_hitIndex));
}

void InTopicSearch::toggle()
{
    // The width is checked on every call. A narrow view opens the modal and leaves _railVisible as
    // it was, so widening later restores the previous rail choice.
    if (_context.view->width() >= kRailMinWidth) {
        _railVisible = !_railVisible;
        _context.redraw();
    } else {
        showModal();
    }
}

void InTopicSearch::focus()
{
    if (_context.view->width() < kRailMinWidth) {
        showModal();
        return;
    }
    if (!_railVisible) {
        _railVisible = true;
        _context.redraw();
    }
    QPointer<InTopicSearch> self(this);
    // sync creates the rail during the redraw, so focusing waits a frame. If the view has narrowed
    // by then, _rail is null and nothing happens.
    _context.afterFrame(this, [self] {
        if (self && self->_rail) {
            self->_rail->field()->setFocus(Qt::ShortcutFocusReason);
            self->_rail->field()->selectAll();
        }
    });
}

std::function<QString(qint64)> InTopicSearch::_collapsedRule() const
{
    // The weak pointer means a results list that outlives the topic gets an empty string instead
    // of keeping the controller alive.
    return [controller = std::weak_ptr<TopicDetailController>(_context.controller), displayed = _context.displayed](qint64 no) {
        const auto c = controller.lock();
        return c ? displayed->collapsedRule(no, c->getUserStatus(no)) : QString();
    };
}

void InTopicSearch::showModal()
{
    QPointer<InTopicSearch> self(this);
    // Marks from an earlier modal choice are dropped while a new modal search runs.
    _modalWords.clear();
    auto *modal = new TopicSearchModal(_context.controller->comments(), [self](const QString &text) {
        if (self)
            self->updateQuery(text);
    });
    modal->results()->setCollapsedRule(_collapsedRule());
    connect(modal, &TopicSearchModal::commentChosen, this, [self](qint64 no) {
        // After the page has closed.
        QTimer::singleShot(0, self, [self, no] {
            // The zero-delay timer is tied to self, so it is dropped if self is destroyed. Numbers
            // at or below zero are ignored.
            if (!self || no <= 0)
                return;
            // The words are taken from the query at the moment of choice and stay until the next
            // modal opens.
            self->_modalWords = wordsToMark(self->_query);
            self->_return.jumpTo(no);
            self->_context.redraw();
        });
    });
    modal->present(_context.view);
}

void InTopicSearch::sync()
{
    QWidget *view = _context.view;
    const bool shown = _railVisible && view->width() >= kRailMinWidth;
    if (!shown) {
        if (_rail) {
            // This is checked before the delete, because focus inside the rail would be lost with
            // it; in that case the view takes the focus back.
            const bool hadFocus = _rail->isAncestorOf(view->focusWidget());
            delete _rail;
            _rail = nullptr;
            if (hadFocus)
                view->setFocus(Qt::OtherFocusReason);
        }
        _railSlot->hide();
        return;
    }
    if (!_rail) {
        // The callbacks are wired only when the rail is created; later syncs only refresh its
        // content.
        _rail = new TopicSearchRail(_railSlot);
        _railSlot->layout()->addWidget(_rail);
        _rail->results()->setCollapsedRule(_collapsedRule());
        QPointer<InTopicSearch> self(this);
        _rail->onFilterChanged = [self](CommentFilterLevel level) {
            if (self)
                self->_hooks.setFilter(level);
        };
        _rail->onJump = [self](qint64 no) {
            if (self)
                self->_return.jumpTo(no);
        };
        _rail->onPrevPage = [self] {
            if (self)
                self->_pager.goPrevPage();
        };
        _rail->onNextPage = [self] {
            if (self)
                self->_pager.goNextPage();
        };
        _rail->onClose = [self] {
            if (!self)
                return;
            self->_railVisible = false;
            self->_context.redraw();
        };
        _rail->onQueryChanged = [self](const QString &text) {
            if (self)
                self->updateQuery(text);
        };
        _rail->onStepHit = [self](int step) {
            if (self)
                self->stepHit(step);
        };
    }
    // Colours, comments, filter and pages are pushed on every sync, so the rail follows theme
    // changes, new comments and page turns without its own connections.
    const SettingsService &settings = SettingsService::instance();
    _rail->setColors(settings.backgroundColor(), settings.getTextColor());
    _rail->setComments(_context.controller->comments(), _context.controller->commentsRevision());
    _rail->setFilterLevel(_context.displayed->filter());
    _rail->setPages(_pager.currentPage(), _pager.pageCount(), _pager.hasPrev(), _pager.hasNext());
    _railSlot->show();
}
