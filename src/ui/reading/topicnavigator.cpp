#include "ui/reading/topicnavigator.h"

#include "logic/displayedcomments.h"
#include "logic/scrollrestore.h"
#include "logic/topicdetailcontroller.h"
#include "logic/topicnavigation.h"
#include "ui/kit/alertdialog.h"
#include "ui/kit/apptoast.h"
#include "ui/reading/commentreturn.h"
#include "ui/reading/pagestrip.h"
#include "ui/reading/topicdetailpage.h"
#include "ui/reading/topicpager.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDetailView)

namespace {
constexpr double kStep = 120;         // points per arrow key
constexpr int kStepMs = 100;
constexpr double kPageFraction = 0.9; // of the viewport per Space
constexpr int kPageMs = 150;
constexpr int kEdgeMs = 260;
} // namespace

TopicNavigator::TopicNavigator(ReadingContext context, Hooks hooks, TopicPager &pager, CommentReturn &returner,
                               QObject *parent)
    : QObject(parent), _context(std::move(context)), _hooks(std::move(hooks)), _pager(pager), _return(returner)
{
}

// --- jumps

void TopicNavigator::showJumpDialog()
{
    auto *alert = new AlertDialog(QStringLiteral("コメントへジャンプ"));
    alert->setObjectName(QStringLiteral("jumpDialog"));
    alert->setTextField(QString(), QStringLiteral("コメントNo (例: 100)"), AlertDialog::FieldKind::Number);
    alert->addAction(QStringLiteral("キャンセル"));
    QPointer<TopicNavigator> self(this);
    alert->addAction(QStringLiteral("ジャンプ"), ActionStyle::Default, [self](const QString &text) {
        const auto no = topic_navigation::parseJumpNumber(text);
        if (self && no)
            self->_return.jumpTo(*no); // fetched first when not loaded yet
    });
    alert->present(_context.view);
}

void TopicNavigator::_jumpToUnread(bool next)
{
    QPointer<TopicNavigator> self(this);
    _hooks.ensureAllFilterThen([self, next] {
        if (!self)
            return;
        const TopicDetailController &vm = *self->_context.controller;
        const QList<Comment> &comments = vm.comments();
        const qint64 saved = vm.savedCommentNo();
        const auto visible = self->_pager.commentInSight();
        const auto target = next ? topic_navigation::nextUnread(comments, saved, visible)
                                 : topic_navigation::prevUnread(comments, saved, visible);
        if (!target) {
            AppToast::instance().show(self->_context.view, QStringLiteral("未読コメントがありません"));
            return;
        }
        self->_return.jumpTo(*target);
    });
}

// --- key scrolling

void TopicNavigator::_scrollCurrent(double delta, int ms)
{
    TopicDetailPage *page = _pager.currentPageWidget();
    if (!page || !page->isLaidOut())
        return;
    // Held keys add up: each step starts where the running one ends.
    page->animateTo(page->scrollTarget() + delta, ms);
}

void TopicNavigator::scrollDownStep() { _scrollCurrent(kStep, kStepMs); }
void TopicNavigator::scrollUpStep() { _scrollCurrent(-kStep, kStepMs); }

void TopicNavigator::scrollDown()
{
    if (TopicDetailPage *page = _pager.currentPageWidget())
        _scrollCurrent(kPageFraction * page->viewportHeight(), kPageMs);
}

void TopicNavigator::scrollUp()
{
    if (TopicDetailPage *page = _pager.currentPageWidget())
        _scrollCurrent(-kPageFraction * page->viewportHeight(), kPageMs);
}

// --- either end of the topic

QCoro::Task<> TopicNavigator::_jumpToScrollEdge(bool bottom)
{
    if (_context.displayed->isEmpty())
        co_return;
    const int target = bottom ? _pager.pageCount() - 1 : 0;
    _pager.keepCurrentOffset();
    _return.savePosition(_pager.currentPage());
    _pager.forgetOffset(target);

    QPointer<TopicNavigator> self(this);
    const std::function<bool()> alive = [self, alive = _context.alive] { return self && alive(); };
    const std::function<bool()> stripReady = [self] { return self && self->_pager.strip()->isLaidOut(); };
    const auto timings = _return.timings();
    const bool stripShown = co_await ScrollRestore::waitUntil(stripReady, alive, timings, this);
    if (!alive())
        co_return;
    if (!stripShown) {
        qCDebug(lcDetailView) << "TopicDetail PageController is not attached.";
        co_return;
    }
    PageStrip *strip = _pager.strip();
    if (strip->pageInView() != target) {
        strip->animateTo(target);
        const std::function<bool()> settled = [self] { return !self || !self->_pager.strip()->isAnimating(); };
        co_await ScrollRestore::waitUntil(settled, alive, timings, this);
        if (!alive())
            co_return;
    }
    strip->ensurePage(target);
    const std::function<bool()> pageReady = [self, target] {
        TopicDetailPage *w = self ? self->_pager.pageWidget(target) : nullptr;
        return w && w->isLaidOut() && w->viewportHeight() > 0;
    };
    const bool pageShown = co_await ScrollRestore::waitUntil(pageReady, alive, timings, this);
    if (!alive())
        co_return;
    if (!pageShown) {
        qCDebug(lcDetailView).noquote() << QStringLiteral("TopicDetail ScrollController is not attached for page %1.").arg(target);
        co_return;
    }
    TopicDetailPage *page = _pager.pageWidget(target);
    page->animateTo(bottom ? page->maxExtent() : 0, kEdgeMs);
    const std::function<bool()> scrolled = [self, target] {
        TopicDetailPage *w = self ? self->_pager.pageWidget(target) : nullptr;
        return !w || !w->isScrollAnimating();
    };
    co_await ScrollRestore::waitUntil(scrolled, alive, timings, this);
    if (alive())
        _return.savePosition(target);
}
