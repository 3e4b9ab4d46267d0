/*
 * Hosts a topic's reading screen: a header over a stacked body that shows a spinner, an empty or
 * failure page, or the page strip with floating controls, with an optional search rail at its
 * right. The pager, return, navigator, search, actions and focus parts share one ReadingContext
 * and reach one another through hooks. Changes from the controller, the settings and the mute
 * rules all lead to `_redraw`, which picks the body page and updates the header, controls, search
 * and marks. After construction `_start` initialises the controller and returns to the saved or
 * initially requested comment. The destructor tears down in a fixed order so the position is
 * written before parts go.
 */
#include "ui/reading/topicdetailview.h"

#include "core/errors.h"
#include "logic/muterules.h"
#include "logic/commentfilters.h"
#include "logic/topicdetailcontroller.h"
#include "logic/topicpages.h"
#include "storage/blockservice.h"
#include "storage/pendingwrites.h"
#include "storage/settingsservice.h"
#include "ui/kit/actionsheet.h"
#include "ui/kit/appspinner.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/colors.h"
#include "ui/kit/navigationstack.h"
#include "ui/reading/commentactions.h"
#include "ui/reading/commentcopy.h"
#include "ui/reading/commentfocus.h"
#include "ui/reading/commenttile.h"
#include "ui/reading/commentreturn.h"
#include "ui/reading/intopicsearch.h"
#include "ui/reading/pagecontrols.h"
#include "ui/reading/readingkeys.h"
#include "ui/reading/pagestrip.h"
#include "ui/reading/topicdetailheader.h"
#include "ui/reading/topicemptypage.h"
#include "ui/reading/topicnavigator.h"
#include "ui/reading/topicpager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcDetailView, "lumie.detail")

TopicDetailView::TopicDetailView(const TopicDetailInputs &inputs, TopicDetailShortcutController *shortcuts,
                                 Options options, QWidget *parent)
    : QWidget(parent), _inputs(inputs), _shortcuts(shortcuts), _options(std::move(options))
{
    // Lets the Window color that `_applyBackground` sets fill the view.
    setAutoFillBackground(true);
    // Options may supply the controller, for example for tests. Otherwise the default one is
    // created from the inputs.
    _vm = _options.makeController
              ? _options.makeController(inputs)
              : TopicDetailController::create(inputs.topicId, inputs.title, inputs.commentCount, inputs.postedAt,
                                              inputs.rememberPosition);
    // Subscriptions are held in members, and the destructor resets them to stop the callbacks.
    _vmSub = _vm->listen([this] { _onControllerChanged(); });
    _settingsSub = SettingsService::instance().listen([this] { _redraw(); });
    // A rule added, changed or ended anywhere collapses or opens comments here at once.
    _displayed.setMuteRules(&MuteRules::shared());
    _muteSub = MuteRules::shared().listen([this] { _redraw(); });

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    _buildHeader();
    _buildBody();
    // ReadingKeys is given the alive token, so its bound actions can tell when the view is gone.
    new ReadingKeys(this, {*_search, *_navigator, *_focus, [this] { _refresh(); }}, _inputs.layout, _shortcuts,
                    _aliveToken);
    // Copy keys act only on a focused comment. Without one they get nothing and do nothing.
    new CommentCopyKeys(this, [this]() -> std::optional<CommentCopyKeys::Focused> {
        const auto comment = _focus->focusedComment();
        if (!comment)
            return std::nullopt;
        return CommentCopyKeys::Focused{*comment, _actions->collapsedRule(*comment)};
    });
    // Quitting: the position in sight and any save still waiting are written now.
    _flushSub = pendingWrites().listen([this] {
        _return->savePosition(_pager->currentPage());
        _vm->flushPendingScrollSave();
    });
    _applyBackground();
    // Hidden comments are known before the restore picks the saved comment's
    // page: a stored topic may finish loading inside _start.
    try {
        _displayed.setHiddenNos(BlockService::loadBlockedComments(inputs.topicId));
    } catch (const LumieError &e) {
        // An unreadable list hides nothing and is left as stored.
        qCWarning(lcDetailView) << "⚠️ [TopicDetailView] hidden comments unreadable:" << e.what();
    }
    _redraw();
    // `_start` is not awaited: it runs until its first suspension and finishes from the event
    // loop.
    _start();
}

TopicDetailView::~TopicDetailView()
{
    // Order: the current page's position, the page lists, the controller
    // (which writes a pending position at once), then the settings.
    _flushSub.reset();
    _return->savePosition(_pager->currentPage());
    // Expiring the token makes every part's `context.alive` false from here on.
    _aliveToken.reset();
    // The tab's shortcut controller may already be gone; the actions bound
    // to it guard themselves, so it is left alone here.
    _disposed = true;
    _pager->clearPages();
    _vmSub.reset();
    _vm->dispose();
    _settingsSub.reset();
    _muteSub.reset();
}

void TopicDetailView::_makeParts(QWidget *row)
{
    ReadingContext context;
    context.controller = _vm;
    context.displayed = &_displayed;
    context.view = this;
    // Holds only a weak reference, so the check itself does not keep the token alive.
    context.alive = [alive = std::weak_ptr<bool>(_aliveToken)] { return !alive.expired(); };
    context.redraw = [this] { _redraw(); };
    const auto ensureAll = [this](std::function<void()> action) { _ensureAllFilterThen(std::move(action)); };

    TopicPager::Hooks pagerHooks;
    pagerHooks.restoring = [this] { return _return->restoring(); };
    // Runs for each tile as the pager sets it up, so tiles built later also get the current marks.
    pagerHooks.setupTile = [this](CommentTile *tile) {
        _actions->setupTile(tile);
        _focus->setupTile(tile);
        tile->setMarkedWords(_marks);
    };
    pagerHooks.savePosition = [this](int page) { _return->savePosition(page); };
    // Order matters: each later part takes references to parts made before it.
    _pager = new TopicPager(context, std::move(pagerHooks), _options.restore, _pagesArea);
    _return = new CommentReturn(context, {ensureAll}, *_pager, _options.restore, this);
    _navigator = new TopicNavigator(context, {ensureAll}, *_pager, *_return, this);
    // The search part is parented to the row, whose layout receives its rail slot.
    _search = new InTopicSearch(context, {[this](CommentFilterLevel level) { setFilter(level); }}, *_pager, *_return,
                                row);
    CommentActions::Hooks actionHooks;
    actionHooks.hideComment = [this](qint64 no) {
        _displayed.hide(no);
        _redraw();
    };
    actionHooks.openMuted = [this](qint64 no) {
        _displayed.open(no);
        _redraw();
    };
    actionHooks.showJumpDialog = [this] { _navigator->showJumpDialog(); };
    actionHooks.showFilterSheet = [this] { showFilterSheet(); };
    actionHooks.reload = [this] { _header->reloadButton()->click(); };
    _actions = new CommentActions(context, std::move(actionHooks), _inputs.topicId, *_return, this);
    CommentFocus::Hooks focusHooks;
    focusHooks.openSheet = [this](const Comment &c) { _actions->showActionSheet(c); };
    // Replying to comment 42 opens the composer with ">>42" already written.
    focusHooks.reply = [this](const Comment &c) { _actions->openComposer(QStringLiteral(">>%1").arg(c.no), c); };
    focusHooks.clip = [this](const Comment &c) { _actions->toggleClip(c); };
    focusHooks.openMuted = [this](qint64 no) {
        _displayed.open(no);
        _redraw();
    };
    focusHooks.collapsedRule = [this](const Comment &c) { return _actions->collapsedRule(c); };
    _focus = new CommentFocus(context, std::move(focusHooks), *_pager, *_return, this);
}

QCoro::Task<> TopicDetailView::_start()
{
    QPointer<TopicDetailView> self(this);
    auto vm = _vm;
    try {
        // An init failure is only logged. The view goes on, so the redraw shows the controller's
        // error state.
        co_await vm->init();
    } catch (const std::exception &e) {
        qCDebug(lcDetailView) << "❌ [TopicDetailView] init failed:" << e.what();
    }
    if (!self || _disposed)
        co_return;
    _redraw();
    // Said once the view is in its window: a stored topic gets here while
    // it is still being built.
    if (_vm->bookkeepingRefused())
        QMetaObject::invokeMethod(
            this, [this] { AppToast::instance().show(this, QStringLiteral("保存に失敗しました")); }, Qt::QueuedConnection);
    // The board failed but the store held part of the topic (its clips): it
    // is shown, and the reader told it is not all.
    if (_vm->loadError() && !_vm->comments().isEmpty())
        AppToast::instance().show(this, topic_pages::storedShownText());
    const auto initial = _inputs.initialCommentNo;
    // Without a usable initial number the saved position is restored. With one, the saved fraction
    // is cleared first, so the requested comment shows from its top.
    if (!initial || *initial < 1) {
        co_await _return->tryRestore();
    } else {
        _vm->clearScrollFractionOnly();
        co_await _return->tryRestore(*initial);
    }
}

void TopicDetailView::setInputs(const TopicDetailInputs &inputs)
{
    // Inputs for another topic change nothing.
    if (inputs.topicId != _inputs.topicId)
        return;
    const bool changed = inputs.title != _inputs.title || inputs.commentCount != _inputs.commentCount
                         || inputs.postedAt != _inputs.postedAt;
    _inputs.title = inputs.title;
    _inputs.commentCount = inputs.commentCount;
    _inputs.postedAt = inputs.postedAt;
    if (changed) {
        _vm->updateMetadata(inputs.commentCount, inputs.postedAt, inputs.title);
        _redraw();
    }
}

// --- building

void TopicDetailView::_buildHeader()
{
    _header = new TopicDetailHeader(_inputs.layout, this);
    static_cast<QVBoxLayout *>(layout())->addWidget(_header);
    // The search button toggles through InTopicSearch, which chooses rail or modal.
    connect(_header->searchButton(), &QToolButton::clicked, this, [this] { _search->toggle(); });
    if (QToolButton *filter = _header->filterButton())
        connect(filter, &QToolButton::clicked, this, &TopicDetailView::showFilterSheet);
    connect(_header->composeButton(), &QToolButton::clicked, this, [this] { _actions->openComposer(); });
    connect(_header->reloadButton(), &QToolButton::clicked, this, [this] { _reload(); });
    connect(_header->menuButton(), &QToolButton::clicked, this, [this] { _actions->showMenu(); });
}

void TopicDetailView::_buildBody()
{
    // The pages, and at their right the search rail when it is shown.
    auto *row = new QWidget(this);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    static_cast<QVBoxLayout *>(layout())->addWidget(row, 1);
    auto *body = new QWidget(row);
    // Pages are added in order: spinner, empty page, then the strip area.
    _bodyStack = new QStackedLayout(body);
    rowLayout->addWidget(body, 1);

    auto *loading = new QWidget(body);
    auto *ll = new QVBoxLayout(loading);
    _spinner = new AppSpinner(32, false, loading);
    ll->addWidget(_spinner, 0, Qt::AlignCenter);
    _bodyStack->addWidget(loading);

    _emptyPage = new TopicEmptyPage(body);
    connect(_emptyPage->retryButton(), &QPushButton::clicked, this, [this] { _retryLoad(); });
    connect(_emptyPage->clearFilterButton(), &QPushButton::clicked, this, [this] { setFilter(CommentFilterLevel::all); });
    _bodyStack->addWidget(_emptyPage);

    _pagesArea = new QWidget(body);
    // Made before the rail slot is added and before the floating controls, which connect to
    // `_pager`.
    _makeParts(row);
    rowLayout->addWidget(_search->railSlot());
    _buildFloating();
    // The strip and its floating controls follow the area, which the stacked
    // layout sizes after the view itself.
    _pagesArea->installEventFilter(this);
    _bodyStack->addWidget(_pagesArea);
}

void TopicDetailView::_buildFloating()
{
    _controls = new PageControls(_pagesArea);
    connect(_controls->prevButton(), &QToolButton::clicked, _pager, &TopicPager::goPrevPage);
    connect(_controls->nextButton(), &QToolButton::clicked, _pager, &TopicPager::goNextPage);
    connect(_controls->topButton(), &QToolButton::clicked, this, [this] { _navigator->jumpToTop(); });
    connect(_controls->bottomButton(), &QToolButton::clicked, this, [this] { _navigator->jumpToBottom(); });
    connect(_controls->continueButton(), &QPushButton::clicked, this, [this] { _return->continueReading(); });
}

void TopicDetailView::_applyBackground()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, SettingsService::instance().backgroundColor());
    pal.setColor(QPalette::WindowText, SettingsService::instance().getTextColor());
    setPalette(pal);
    if (_controls)
        _controls->setTextColor(SettingsService::instance().getTextColor());
    if (_emptyPage)
        _emptyPage->setReasonColor(Colors::secondaryOn(SettingsService::instance().getTextColor()));
}

QLabel *TopicDetailView::emptyLabel() const { return _emptyPage->label(); }
QLabel *TopicDetailView::failureDetailLabel() const { return _emptyPage->reasonLabel(); }
QPushButton *TopicDetailView::retryButton() const { return _emptyPage->retryButton(); }
QPushButton *TopicDetailView::clearFilterButton() const { return _emptyPage->clearFilterButton(); }

// Loading is shown exactly when the stack's current page is the spinner's parent.
bool TopicDetailView::showsLoadingSpinner() const { return _bodyStack->currentWidget() == _spinner->parentWidget(); }

// --- drawing

void TopicDetailView::setMarkedWords(const QStringList &words)
{
    _openedMarks = words;
    _applyMarks();
}

void TopicDetailView::_applyMarks()
{
    // Words from the search win. Those given at opening apply only while the search has none.
    QStringList words = _search->markedWords();
    if (words.isEmpty())
        words = _openedMarks;
    // Unchanged words skip the walk over every tile.
    if (words == _marks)
        return;
    _marks = words;
    // Only the pages built so far hold tiles; later ones get the words as
    // their tiles are set up.
    for (CommentTile *tile : _pagesArea->findChildren<CommentTile *>())
        tile->setMarkedWords(_marks);
}

void TopicDetailView::_redraw()
{
    if (_disposed)
        return;
    _applyBackground();
    // Rebuilt only when the comments, the filter or the hidden numbers
    // changed: a redraw for anything else keeps the list.
    _displayed.update(_vm->comments(), _vm->commentsRevision());
    const int count = _displayed.count();
    const CommentFilterLevel filter = _displayed.filter();

    _header->setTopic(_vm->title(),
                      topic_pages::subtitle(_vm->postedAt(), _vm->total(), _inputs.commentCount, filter, count),
                      filter != CommentFilterLevel::all, SettingsService::instance().getTextColor());
    _header->setHasDraft(_vm->hasDraft());

    // Loading takes priority, so a topic still fetching never shows as empty.
    if (_vm->isLoading()) {
        _bodyStack->setCurrentWidget(_spinner->parentWidget());
    } else if (count == 0) {
        // Nothing held because the board failed: a failure, not an empty topic.
        const bool failed = _vm->loadError().has_value() && _vm->comments().isEmpty();
        _emptyPage->show(failed ? topic_pages::loadFailedText() : topic_pages::emptyText(filter),
                         failed ? *_vm->loadError() : QString(), failed, !failed && filter != CommentFilterLevel::all);
        _bodyStack->setCurrentWidget(_emptyPage);
    } else {
        _bodyStack->setCurrentWidget(_pagesArea);
    }
    // The clearance depends on whether paging controls are shown, so comments scroll clear of
    // them.
    _pager->setClearance(PageControls::clearance(topic_pages::showsPaging(count)));
    _pager->refresh();

    PageControls::State controls;
    controls.paging = topic_pages::showsPaging(count);
    controls.hasPrev = _pager->hasPrev();
    controls.hasNext = _pager->hasNext();
    controls.indicator = topic_pages::pageIndicator(_pager->currentPage(), count);
    controls.showsContinue = topic_pages::showsContinue(_vm->savedCommentNo(), _return->done(), filter);
    controls.continueText = topic_pages::continueLabel(_vm->savedCommentNo());
    // Continue is disabled while a return runs, so a second one cannot start over it.
    controls.continueEnabled = !_return->restoring();
    _controls->setState(controls);
    _search->sync();
    _applyMarks();
    _placeFloating();
    emit redrawn();
}

bool TopicDetailView::eventFilter(QObject *watched, QEvent *event)
{
    // The event is still passed on. Only a resize of the pages area repositions the strip and
    // controls.
    if (watched == _pagesArea && event->type() == QEvent::Resize)
        _placeFloating();
    return QWidget::eventFilter(watched, event);
}

void TopicDetailView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Redrawn on resize because the rail depends on the view's width.
    _redraw();
}

void TopicDetailView::_placeFloating()
{
    _pager->strip()->setGeometry(0, 0, _pagesArea->width(), _pagesArea->height());
    _controls->place();
}

void TopicDetailView::_onControllerChanged()
{
    _redraw();
    // Tells the return whether an initial comment was requested.
    _return->afterControllerChange(_inputs.initialCommentNo.value_or(0) >= 1);
}

QCoro::Task<> TopicDetailView::_reload()
{
    QPointer<TopicDetailView> self(this);
    auto vm = _vm;
    // Skipped while a load or delta fetch runs.
    if (vm->isLoading() || vm->isFetchingDelta())
        co_return; // the controller ignores it too
    // Stored offsets are dropped before the reload replaces the comments.
    _pager->forgetOffsets();
    co_await vm->hardReload();
    // What was shown stays on a failure; the reader is told it is not newer.
    if (self && !_disposed && vm->loadError() && !vm->comments().isEmpty())
        AppToast::instance().show(this, topic_pages::refreshFailedText(*vm->loadError()));
}

void TopicDetailView::_refresh()
{
    // With an error the first page is fetched again. Otherwise more comments are fetched.
    if (_vm->loadError())
        _retryLoad();
    else
        _pager->fetchMore(true);
}

QCoro::Task<> TopicDetailView::_retryLoad()
{
    QPointer<TopicDetailView> self(this);
    auto vm = _vm;
    if (vm->isLoading() || vm->isFetchingDelta())
        co_return;
    co_await vm->retryFirstPage();
    // With nothing held the failure page says it; over stored comments a toast.
    if (self && !_disposed && vm->loadError() && !vm->comments().isEmpty())
        AppToast::instance().show(this, topic_pages::refreshFailedText(*vm->loadError()));
}

// --- filters

void TopicDetailView::showFilterSheet()
{
    auto *sheet = new ActionSheet(comment_filters::filterSheetTitle(), comment_filters::filterSheetMessage());
    QPointer<TopicDetailView> self(this);
    for (CommentFilterLevel level : comment_filters::filterChoices()) {
        sheet->addAction(comment_filters::filterChoiceLabel(level), [self, level] {
            if (self)
                self->setFilter(level);
        }, level == filterLevel() ? ActionStyle::Default : ActionStyle::Normal);
    }
    sheet->setCancelAction(comment_filters::filterSheetCancel());
    sheet->present(this);
}

// The filter applies from the first page; the strip moves after the pages
// were rebuilt for it.
void TopicDetailView::_showFirstPage()
{
    _pager->setCurrentPage(0);
    _redraw();
    _pager->jumpStripTo(0);
}

void TopicDetailView::setFilter(CommentFilterLevel level)
{
    // The first number of the current page is taken before the filter changes. After the rebuild
    // onto the first page, the view returns to it on the next loop turn. A missing number or one
    // below 1 leaves the view at the top.
    const auto keep = _displayed.firstNoOfPage(_pager->currentPage());
    _displayed.setFilter(level);
    _showFirstPage();
    if (keep && *keep > 0) {
        const qint64 no = *keep;
        QPointer<CommentReturn> returner(_return);
        QTimer::singleShot(0, this, [this, returner, no] {
            if (returner && !_disposed)
                returner->tryRestore(no);
        });
    }
    AppToast::instance().show(this, comment_filters::filterToast(level, _displayed.count()));
}

void TopicDetailView::_ensureAllFilterThen(std::function<void()> action)
{
    if (_displayed.filter() == CommentFilterLevel::all) {
        action();
        return;
    }
    _displayed.setFilter(CommentFilterLevel::all);
    _showFirstPage();
    AppToast::instance().show(this, comment_filters::filterToast(CommentFilterLevel::all, _displayed.count()));
    // The action runs on the next turn, after the pages are rebuilt for the all filter. It is
    // dropped if the view has been disposed by then.
    QTimer::singleShot(0, this, [this, action = std::move(action)] {
        if (!_disposed)
            action();
    });
}

// --- leaving the full page

void TopicDetailView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!_shownOnce) {
        _shownOnce = true;
        _onFirstShown();
    }
}

void TopicDetailView::_onFirstShown()
{
    // The back guard and swipe-to-close apply only to a full page on a navigation stack.
    if (_inputs.layout != TopicDetailLayout::fullPage)
        return;
    setFocus(Qt::OtherFocusReason);
    NavigationStack *stack = NavigationStack::of(this);
    if (!stack || !stack->contains(this))
        return;
    // Back is held once: the position is written before the page goes.
    QPointer<TopicDetailView> self(this);
    // The first back saves the position, sets `_canPop` and refuses. It then asks to pop again on
    // the next turn, and that second request passes the guard.
    stack->setPopGuard(this, [self] {
        if (!self || self->_canPop)
            return true;
        self->_return->savePosition(self->_pager->currentPage());
        self->_vm->flushPendingScrollSave();
        self->_canPop = true;
        self->_redraw();
        QTimer::singleShot(0, self, [self] {
            if (NavigationStack *s = NavigationStack::of(self); s && s->contains(self))
                s->maybePop();
        });
        return false;
    });
    connect(_pager->strip(), &PageStrip::swipedPastStart, this, &TopicDetailView::_onSwipePastStart);
}

void TopicDetailView::_onSwipePastStart()
{
    // A swipe past the start pops at most once.
    if (_swipePopStarted)
        return;
    _swipePopStarted = true;
    if (NavigationStack *stack = NavigationStack::of(this); stack && stack->contains(this))
        stack->maybePop();
}
