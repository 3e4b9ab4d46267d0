#include "ui/reading/topicdetailview.h"

#include "core/errors.h"
#include "logic/commentfilters.h"
#include "logic/topicdetailcontroller.h"
#include "logic/topicdetailshortcutcontroller.h"
#include "logic/topicpages.h"
#include "storage/blockservice.h"
#include "storage/pendingwrites.h"
#include "storage/settingsservice.h"
#include "ui/kit/actionsheet.h"
#include "ui/kit/appspinner.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"
#include "ui/kit/kitstyle.h"
#include "ui/kit/navigationbar.h"
#include "ui/reading/pagestrip.h"
#include "ui/reading/topicdetailpage.h"

#include <QDateTime>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcDetailView, "lumie.detail")

namespace {

constexpr int kHeaderButton = 44;
constexpr int kChevronInset = 8;
constexpr int kIndicatorAboveBottom = 58;
constexpr int kContinueInset = 8;
constexpr int kEdgeButtonInset = 10;

QToolButton *headerButton(IconRole role, const QString &tip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setIcon(Icons::icon(role, Colors::blue()));
    b->setIconSize(QSize(20, 20));
    b->setFixedSize(kHeaderButton, kHeaderButton);
    b->setAutoRaise(true);
    b->setToolTip(tip);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QToolButton *chevron(IconRole role, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setIcon(Icons::icon(role, Colors::label()));
    b->setIconSize(QSize(20, 20));
    b->setFixedSize(36, 36);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton{background:rgba(128,128,128,60);border:none;border-radius:18px;}"));
    return b;
}

// Round, 38 points across, a light shadow: the jumps to either end.
QToolButton *floatingEdgeButton(IconRole role, const QString &tip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setIcon(Icons::icon(role, Colors::blue()));
    b->setIconSize(QSize(20, 20));
    b->setFixedSize(38, 38);
    b->setToolTip(tip);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton{background:%1;border:none;border-radius:19px;}")
                         .arg(Colors::css(Colors::secondaryBackground())));
    auto *shadow = new QGraphicsDropShadowEffect(b);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 60));
    b->setGraphicsEffect(shadow);
    return b;
}

qint64 nowUs() { return QDateTime::currentMSecsSinceEpoch() * 1000; }

} // namespace

TopicDetailView::TopicDetailView(const TopicDetailInputs &inputs, TopicDetailShortcutController *shortcuts,
                                 Options options, QWidget *parent)
    : QWidget(parent), _inputs(inputs), _shortcuts(shortcuts), _options(std::move(options)), _restore(_options.restore)
{
    setAutoFillBackground(true);
    if (_shortcuts)
        _bindShortcuts();
    if (_inputs.layout == TopicDetailLayout::fullPage)
        _installPageKeys();
    _vm = _options.makeController
              ? _options.makeController(inputs)
              : TopicDetailController::create(inputs.topicId, inputs.title, inputs.commentCount, inputs.postedAt,
                                              inputs.rememberPosition);
    _vmSub = _vm->listen([this] { _onControllerChanged(); });
    _settingsSub = SettingsService::instance().listen([this] { _redraw(); });
    // Quitting: the position in sight and any save still waiting are written now.
    _flushSub = pendingWrites().listen([this] {
        _saveFromPage(_currentPage);
        _vm->flushPendingScrollSave();
    });

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    _buildHeader();
    _buildBody();
    _applyBackground();
    // Hidden comments are known before the restore picks the saved comment's
    // page: a stored topic may finish loading inside _start.
    try {
        _blockedNos = BlockService::loadBlockedComments(inputs.topicId);
    } catch (const LumieError &e) {
        // An unreadable list hides nothing and is left as stored.
        qCWarning(lcDetailView) << "⚠️ [TopicDetailView] hidden comments unreadable:" << e.what();
    }
    _redraw();
    _start();
}

TopicDetailView::~TopicDetailView()
{
    // Order: the current page's position, the page lists, the controller
    // (which writes a pending position at once), then the settings.
    _flushSub.reset();
    _saveFromPage(_currentPage);
    _aliveToken.reset();
    // The tab's shortcut controller may already be gone; the actions bound
    // to it guard themselves, so it is left alone here.
    _disposed = true;
    if (_strip)
        _strip->clearPages();
    _vmSub.reset();
    _vm->dispose();
    _settingsSub.reset();
}

QCoro::Task<> TopicDetailView::_start()
{
    QPointer<TopicDetailView> self(this);
    auto vm = _vm;
    try {
        co_await vm->init();
    } catch (const std::exception &e) {
        qCDebug(lcDetailView) << "❌ [TopicDetailView] init failed:" << e.what();
    }
    if (!self || _disposed)
        co_return;
    _redraw();
    const auto initial = _inputs.initialCommentNo;
    if (!initial || *initial < 1) {
        co_await _tryRestoreIfNeeded();
    } else {
        _vm->clearScrollFractionOnly();
        co_await _tryRestoreIfNeeded(*initial);
    }
}

void TopicDetailView::setInputs(const TopicDetailInputs &inputs)
{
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

void TopicDetailView::_buildHeader()
{
    auto *titleBlock = new QWidget(this);
    auto *tl = new QVBoxLayout(titleBlock);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(0);
    _titleLabel = new QLabel(titleBlock);
    _titleLabel->setFont(Fonts::ui(14, QFont::DemiBold));
    _titleLabel->setMinimumWidth(40);
    _subtitleLabel = new QLabel(titleBlock);
    _subtitleLabel->setFont(Fonts::ui(11));
    tl->addWidget(_titleLabel);
    tl->addWidget(_subtitleLabel);

    QPointer<TopicDetailView> self(this);
    _searchButton = headerButton(IconRole::Search, QStringLiteral("検索"), this);
    connect(_searchButton, &QToolButton::clicked, this, &TopicDetailView::_handleSearchAction);
    if (_inputs.layout == TopicDetailLayout::embeddedPane) {
        _filterButton = headerButton(IconRole::Sliders, QStringLiteral("絞り込み"), this);
        connect(_filterButton, &QToolButton::clicked, this, &TopicDetailView::_showFilterSheet);
    }
    _composeButton = headerButton(IconRole::Pencil, QStringLiteral("下書き"), this);
    connect(_composeButton, &QToolButton::clicked, this, [this] { _openPostDialog(); });
    _reloadButton = headerButton(IconRole::Refresh, QStringLiteral("再読み込み"), this);
    connect(_reloadButton, &QToolButton::clicked, this, [this] {
        _pageOffsets.clear();
        _vm->hardReload();
    });
    _menuButton = headerButton(IconRole::More, QStringLiteral("メニュー"), this);
    connect(_menuButton, &QToolButton::clicked, this, &TopicDetailView::_showMenu);
    QList<QToolButton *> buttons{_searchButton};
    if (_filterButton)
        buttons << _filterButton;
    buttons << _composeButton << _reloadButton << _menuButton;

    auto *root = static_cast<QVBoxLayout *>(layout());
    if (_inputs.layout == TopicDetailLayout::fullPage) {
        _navBar = new NavigationBar(QString(), this);
        _navBar->setTitleWidget(titleBlock);
        for (QToolButton *b : buttons)
            _navBar->addTrailingWidget(b);
        root->addWidget(_navBar);
        return;
    }
    auto *header = new QWidget(this);
    auto *hl = new QHBoxLayout(header);
    hl->setContentsMargins(12, 4, 4, 4);
    hl->setSpacing(0);
    hl->addWidget(titleBlock, 1);
    for (QToolButton *b : buttons)
        hl->addWidget(b);
    root->addWidget(header);
    auto *line = new QFrame(this);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:%1;").arg(Colors::css(Colors::separator())));
    root->addWidget(line);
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
    _bodyStack = new QStackedLayout(body);
    rowLayout->addWidget(body, 1);
    _railSlot = new QWidget(row);
    auto *railLayout = new QHBoxLayout(_railSlot);
    railLayout->setContentsMargins(0, 0, 0, 0);
    railLayout->setSpacing(0);
    railLayout->addWidget(new KitSeparator(Qt::Vertical, _railSlot));
    _railSlot->hide();
    rowLayout->addWidget(_railSlot);

    auto *loading = new QWidget(body);
    auto *ll = new QVBoxLayout(loading);
    _spinner = new AppSpinner(32, false, loading);
    ll->addWidget(_spinner, 0, Qt::AlignCenter);
    _bodyStack->addWidget(loading);

    _emptyPage = new QWidget(body);
    auto *el = new QVBoxLayout(_emptyPage);
    el->addStretch(1);
    auto *icon = new QLabel(_emptyPage);
    icon->setPixmap(Icons::pixmap(IconRole::Ban, 48, Colors::secondaryLabel(), devicePixelRatioF()));
    el->addWidget(icon, 0, Qt::AlignHCenter);
    _emptyLabel = new QLabel(_emptyPage);
    _emptyLabel->setFont(Fonts::ui(14));
    el->addWidget(_emptyLabel, 0, Qt::AlignHCenter);
    _clearFilter = new QPushButton(topic_pages::clearFilterLabel(), _emptyPage);
    _clearFilter->setCursor(Qt::PointingHandCursor);
    connect(_clearFilter, &QPushButton::clicked, this, [this] { _onFilterChanged(CommentFilterLevel::all); });
    el->addWidget(_clearFilter, 0, Qt::AlignHCenter);
    el->addStretch(1);
    _bodyStack->addWidget(_emptyPage);

    _pagesArea = new QWidget(body);
    // The strip and its floating controls follow the area, which the stacked
    // layout sizes after the view itself.
    _pagesArea->installEventFilter(this);
    _strip = new PageStrip(
        [this](int index, QWidget *parent) -> QWidget * {
            auto *page = new TopicDetailPage(index, _measForPage(index), parent);
            page->setTileSetup([this](CommentTile *tile) { _setupTile(tile); });
            connect(page, &TopicDetailPage::nextRequested, this, &TopicDetailView::_goNextPage);
            connect(page, &TopicDetailPage::loadMoreRequested, this, [this] { _fetchMoreDelta(); });
            connect(page, &TopicDetailPage::scrolled, this, [this, index] { _onPageScrolled(index); });
            connect(page, &TopicDetailPage::scrollEnded, this, [this, index] { _saveFromPage(index); });
            _refreshPage(page);
            return page;
        },
        _pagesArea);
    connect(_strip, &PageStrip::pageInViewChanged, this, &TopicDetailView::_onPageInView);
    connect(_strip, &PageStrip::dragStarted, this, [this] {
        for (QWidget *w : _strip->pages())
            static_cast<TopicDetailPage *>(w)->cancelPresses();
    });
    _prev = chevron(IconRole::ChevronLeft, _pagesArea);
    connect(_prev, &QToolButton::clicked, this, &TopicDetailView::_goPrevPage);
    _next = chevron(IconRole::ChevronRight, _pagesArea);
    connect(_next, &QToolButton::clicked, this, &TopicDetailView::_goNextPage);
    _indicator = new QLabel(_pagesArea);
    _indicator->setFont(Fonts::ui(12));
    _indicator->setAlignment(Qt::AlignCenter);
    _indicator->setStyleSheet(QStringLiteral("QLabel{background:rgba(0,0,0,140);color:white;border-radius:11px;"
                                             "padding:2px 10px;}"));
    _continue = new QPushButton(_pagesArea);
    _continue->setCursor(Qt::PointingHandCursor);
    _continue->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:14px;"
                                            "padding:4px 12px;font-weight:600;}QPushButton:disabled{background:%2;}")
                                 .arg(Colors::css(Colors::blue()), Colors::css(Colors::grey())));
    _topButton = floatingEdgeButton(IconRole::ArrowUp, QStringLiteral("先頭へ"), _pagesArea);
    connect(_topButton, &QToolButton::clicked, this, [this] { _jumpToTop(); });
    _bottomButton = floatingEdgeButton(IconRole::ArrowDown, QStringLiteral("末尾へ"), _pagesArea);
    connect(_bottomButton, &QToolButton::clicked, this, [this] { _jumpToBottom(); });
    connect(_continue, &QPushButton::clicked, this, [this] {
        _restore.resetFailures();
        _tryRestoreIfNeeded();
    });
    _bodyStack->addWidget(_pagesArea);
}

void TopicDetailView::_applyBackground()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, SettingsService::instance().backgroundColor());
    pal.setColor(QPalette::WindowText, SettingsService::instance().getTextColor());
    setPalette(pal);
}

int TopicDetailView::_pageCountLive() const { return topic_pages::pageCount(int(_displayed.size())); }
bool TopicDetailView::_hasNext() const { return topic_pages::hasNext(_currentPage, int(_displayed.size())); }
bool TopicDetailView::_hasPrev() const { return topic_pages::hasPrev(_currentPage); }

VariableListMeasurer &TopicDetailView::_measForPage(int page)
{
    auto &m = _measurers[page];
    if (!m)
        m = std::make_unique<VariableListMeasurer>();
    return *m;
}

TopicDetailPage *TopicDetailView::pageWidget(int page) const
{
    return _strip ? static_cast<TopicDetailPage *>(_strip->page(page)) : nullptr;
}

bool TopicDetailView::showsLoadingSpinner() const { return _bodyStack->currentWidget() == _spinner->parentWidget(); }

void TopicDetailView::_redraw()
{
    if (_disposed)
        return;
    _applyBackground();
    // The displayed list is rebuilt only when the comments, the filter or the
    // hidden numbers changed: a redraw for anything else keeps it.
    const DisplayKey key{_vm->commentsRevision(), _filterLevel, _blockedNos.size()};
    if (!_displayKey || !(*_displayKey == key)) {
        _displayKey = key;
        _positions = comment_filters::displayedPositions(_vm->comments(), _blockedNos, _filterLevel);
        _displayed.clear();
        _displayed.reserve(_positions.size());
        for (int pos : std::as_const(_positions))
            _displayed.append(_vm->comments().at(pos));
    }
    const int count = int(_displayed.size());

    const QString title = _vm->title();
    _titleLabel->setText(_titleLabel->fontMetrics().elidedText(title, Qt::ElideRight, qMax(40, _titleLabel->width())));
    _titleLabel->setToolTip(title);
    _subtitleLabel->setText(
        topic_pages::subtitle(_vm->postedAt(), _vm->total(), _inputs.commentCount, _filterLevel, count));
    if (_filterLevel == CommentFilterLevel::all) {
        _subtitleLabel->setStyleSheet(QStringLiteral("color:%1;").arg(
            Colors::css(Colors::secondaryOn(SettingsService::instance().getTextColor()))));
    } else {
        _subtitleLabel->setStyleSheet(
            QStringLiteral("color:%1;font-weight:bold;").arg(Colors::css(Colors::orange())));
    }
    _composeButton->setVisible(_vm->hasDraft());

    if (_vm->isLoading()) {
        _bodyStack->setCurrentWidget(_spinner->parentWidget());
    } else if (count == 0) {
        _emptyLabel->setText(topic_pages::emptyText(_filterLevel));
        _clearFilter->setVisible(_filterLevel != CommentFilterLevel::all);
        _bodyStack->setCurrentWidget(_emptyPage);
    } else {
        _bodyStack->setCurrentWidget(_pagesArea);
    }
    _strip->setPageCount(topic_pages::stripPageCount(count));
    _currentPage = topic_pages::clampPage(_currentPage, count);
    for (QWidget *w : _strip->pages())
        _refreshPage(static_cast<TopicDetailPage *>(w));

    const bool paging = topic_pages::showsPaging(count);
    _prev->setVisible(paging && _hasPrev());
    _next->setVisible(paging && _hasNext());
    _indicator->setVisible(paging);
    _indicator->setText(topic_pages::pageIndicator(_currentPage, count));
    _continue->setVisible(topic_pages::showsContinue(_vm->savedCommentNo(), _restore.done(), _filterLevel));
    _continue->setText(topic_pages::continueLabel(_vm->savedCommentNo()));
    _continue->setEnabled(!_restore.restoring());
    _syncRail();
    _placeFloating();
    emit redrawn();
}

void TopicDetailView::_refreshPage(TopicDetailPage *page)
{
    const int count = int(_displayed.size());
    const auto range = topic_pages::pageRange(page->pageIndex(), count);
    page->setComments(_displayed.mid(range.first, range.size()), SettingsService::instance().fontSize());
    TopicDetailPage::Footer footer;
    footer.showsNext = topic_pages::showsNextHundred(page->pageIndex(), count);
    footer.showsLoadMore = topic_pages::showsLoadMore(page->pageIndex(), count, _filterLevel);
    footer.loadingMore = _loadingMore && topic_pages::isLastPage(page->pageIndex(), count);
    page->setFooter(footer);
}

bool TopicDetailView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _pagesArea && event->type() == QEvent::Resize)
        _placeFloating();
    return QWidget::eventFilter(watched, event);
}

void TopicDetailView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _redraw();
}

void TopicDetailView::_placeFloating()
{
    const QSize area = _pagesArea->size();
    _strip->setGeometry(0, 0, area.width(), area.height());
    _prev->move(kChevronInset, (area.height() - _prev->height()) / 2);
    _next->move(area.width() - kChevronInset - _next->width(), (area.height() - _next->height()) / 2);
    _indicator->adjustSize();
    _indicator->move((area.width() - _indicator->width()) / 2, area.height() - kIndicatorAboveBottom - _indicator->height() / 2);
    _continue->adjustSize();
    _continue->move(area.width() - kContinueInset - _continue->width(), kContinueInset);
    _topButton->move((area.width() - _topButton->width()) / 2, kEdgeButtonInset);
    _bottomButton->move((area.width() - _bottomButton->width()) / 2,
                        area.height() - kEdgeButtonInset - _bottomButton->height());
    _topButton->raise();
    _bottomButton->raise();
    _prev->raise();
    _next->raise();
    _indicator->raise();
    _continue->raise();
}

void TopicDetailView::_onControllerChanged()
{
    _redraw();
    if (_restore.wantsAttemptAfterChange(_inputs.initialCommentNo.value_or(0) >= 1, _vm->isLoading()))
        _afterFrames(_restore.retryDelayMs(), [this] { _tryRestoreIfNeeded(); });
}

void TopicDetailView::_afterFrame(std::function<void()> action) { _afterFrames(0, std::move(action)); }

void TopicDetailView::_afterFrames(int delayMs, std::function<void()> action)
{
    QPointer<TopicDetailView> self(this);
    QTimer::singleShot(delayMs, this, [self, action = std::move(action)] {
        if (self && !self->_disposed)
            action();
    });
}

// --- pages

void TopicDetailView::_goToPage(int page)
{
    page = topic_pages::clampPage(page, int(_displayed.size()));
    if (!_strip->isLaidOut())
        return;
    if (TopicDetailPage *current = currentPageWidget(); current && current->isLaidOut())
        _pageOffsets[_currentPage] = current->offset();
    _saveFromPage(_currentPage);
    _strip->animateTo(page);
}

void TopicDetailView::_goNextPage()
{
    if (_hasNext())
        _goToPage(_currentPage + 1);
}

void TopicDetailView::_goPrevPage()
{
    if (_currentPage > 0)
        _goToPage(_currentPage - 1);
}

void TopicDetailView::_onPageInView(int page)
{
    if (page == _currentPage)
        return;
    if (TopicDetailPage *leaving = currentPageWidget(); leaving && leaving->isLaidOut())
        _pageOffsets[_currentPage] = leaving->offset();
    _saveFromPage(_currentPage);
    _currentPage = page;
    _redraw();
    const double offset = _pageOffsets.value(page, 0.0);
    if (offset > 0 && !_restore.restoring())
        _afterFrame([this, page, offset] { _restorePageOffset(page, offset); });
}

void TopicDetailView::_onPageScrolled(int page)
{
    TopicDetailPage *w = pageWidget(page);
    if (!w)
        return;
    topic_pages::LoadMoreInput in;
    in.restoring = _restore.restoring();
    in.loadingMore = _loadingMore;
    in.laidOut = w->isLaidOut();
    in.filter = _filterLevel;
    in.page = page;
    in.displayedCount = int(_displayed.size());
    in.extentAfter = w->extentAfter();
    in.sinceLastLoadUs = nowUs() - _lastLoadMoreAtUs;
    if (topic_pages::shouldLoadMore(in))
        _fetchMoreDelta();
}

QCoro::Task<> TopicDetailView::_fetchMoreDelta()
{
    if (_loadingMore)
        co_return;
    QPointer<TopicDetailView> self(this);
    auto vm = _vm;
    _lastLoadMoreAtUs = nowUs();
    _loadingMore = true;
    _redraw();
    int added = 0;
    try {
        added = co_await vm->fetchDelta();
    } catch (const std::exception &e) {
        if (self) {
            _loadingMore = false;
            _redraw();
        }
        qCDebug(lcDetailView) << "❌ [TopicDetailView] delta failed:" << e.what();
        co_return;
    }
    if (!self || _disposed)
        co_return;
    _loadingMore = false;
    Q_UNUSED(added);
    _redraw();
}

// --- filters

void TopicDetailView::_showFilterSheet()
{
    auto *sheet = new ActionSheet(comment_filters::filterSheetTitle(), comment_filters::filterSheetMessage());
    QPointer<TopicDetailView> self(this);
    for (CommentFilterLevel level : comment_filters::filterChoices()) {
        sheet->addAction(comment_filters::filterChoiceLabel(level), [self, level] {
            if (self)
                self->_onFilterChanged(level);
        }, level == _filterLevel ? ActionStyle::Default : ActionStyle::Normal);
    }
    sheet->setCancelAction(comment_filters::filterSheetCancel());
    sheet->present(this);
}

void TopicDetailView::_onFilterChanged(CommentFilterLevel level)
{
    const auto keep = comment_filters::firstNoOfPage(_vm->comments(), _positions, _currentPage);
    _filterLevel = level;
    _currentPage = 0;
    _redraw();
    if (_strip->isLaidOut())
        _strip->jumpTo(0);
    if (keep && *keep > 0) {
        const int no = *keep;
        _afterFrame([this, no] { _tryRestoreIfNeeded(no); });
    }
    AppToast::instance().show(this, comment_filters::filterToast(level, int(_displayed.size())));
}

void TopicDetailView::_ensureAllFilterThen(std::function<void()> action)
{
    if (_filterLevel == CommentFilterLevel::all) {
        action();
        return;
    }
    _filterLevel = CommentFilterLevel::all;
    _currentPage = 0;
    _redraw();
    if (_strip->isLaidOut())
        _strip->jumpTo(0);
    AppToast::instance().show(this, comment_filters::filterToast(CommentFilterLevel::all, int(_displayed.size())));
    _afterFrame(std::move(action));
}
