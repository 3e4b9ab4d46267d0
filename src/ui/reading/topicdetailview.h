#pragma once
// The screen on which one topic is read: a header (title, subtitle, buttons)
// over a horizontal strip of pages of 100 displayed comments, with vote
// filters, loading of newer comments and the return to a comment (the saved
// reading position, a jump, the first comment kept in sight after a filter
// change). The rules live in the controller and the reading logic; this
// class asks them and moves widgets.
#include "core/records.h"
#include "logic/scrollrestore.h"
#include "logic/variablelistmeasurer.h"
#include "storage/notifiers.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

class AnchorPreviewSheet;
class AppSpinner;
class CommentTile;
class NavigationBar;
class PageStrip;
class QLabel;
class QPushButton;
class QStackedLayout;
class QTimer;
class QToolButton;
class TopicDetailController;
class TopicDetailPage;
class TopicDetailShortcutController;
class TopicSearchRail;

struct TopicDetailInputs {
    qint64 topicId = 0;
    QString title;
    int commentCount = 0;
    QString postedAt;
    std::optional<int> initialCommentNo;
    bool rememberPosition = true;
    TopicDetailLayout layout = TopicDetailLayout::fullPage;
};

struct TopicDetailViewOptions {
    ScrollRestoreTimings restore;
    // The controller's clock, throttle and save timings.
    std::function<std::shared_ptr<TopicDetailController>(const TopicDetailInputs &)> makeController;
};

class TopicDetailView : public QWidget {
    Q_OBJECT
public:
    using Options = TopicDetailViewOptions;
    TopicDetailView(const TopicDetailInputs &inputs, TopicDetailShortcutController *shortcuts = nullptr,
                    Options options = {}, QWidget *parent = nullptr);
    ~TopicDetailView() override;

    // New opener data for the same topic: the controller learns a changed
    // title, count or posting time.
    void setInputs(const TopicDetailInputs &inputs);

    // Operations used by navigation, search and the comment actions.
    QCoro::Task<> _jumpToCommentNo(int no);
    void _onFilterChanged(CommentFilterLevel level);
    void _goToPage(int page);
    void _goNextPage();
    void _goPrevPage();
    void _showFilterSheet();
    QCoro::Task<> _fetchMoreDelta();
    QCoro::Task<> _tryRestoreIfNeeded(std::optional<int> targetNo = std::nullopt);
    // Runs `action` now when no filter is active, else after going back to all.
    void _ensureAllFilterThen(std::function<void()> action);

    // What is done to or from one comment.
    void _showCommentActionSheet(const Comment &comment);
    void _handleClipAction(const Comment &comment);
    void _showRepliesList(const QList<int> &nos);
    // With a pointer position (window coordinates) a popover, else a sheet.
    void _showAnchorPreview(int no, std::optional<QPoint> tapPos);
    void _goToAnchor(int no);
    // The topic menu: compose, jump, filter, reload, open in the browser.
    void _showMenu();
    // Pushes the composer and waits for it; a text that came back was handed
    // to the board's form: newer comments are fetched and the reader's own
    // comment is clipped under "📝マイコメント".
    QCoro::Task<> _openPostDialog(std::optional<QString> initialText = std::nullopt,
                                  std::optional<Comment> repliedComment = std::nullopt);
    // The comment at the top of the current page's viewport; none when the
    // page is empty or not laid out.
    std::optional<int> _currentVisibleCommentNo();

    // Navigation: the jump dialog ("コメントへジャンプ"), unread comments,
    // key scrolling and the jumps to either end of the topic.
    void _showJumpDialog();
    void _jumpToNextUnread();
    void _jumpToPrevUnread();
    void _scrollDownStep();
    void _scrollUpStep();
    void _scrollDown();
    void _scrollUp();
    QCoro::Task<> _jumpToTop();
    QCoro::Task<> _jumpToBottom();

    // In-topic search over the comments held in memory.
    void _updateSearchQuery(const QString &text);
    void _jumpToSearchHit(int step);
    // Ctrl+F: the rail with its field focused, or the modal in a narrow view.
    void _handleSearchFocus();
    // The header's search button: toggles the rail, or opens the modal.
    void _handleSearchAction();
    void _showSearchDialog();
    const QString &searchQuery() const { return _searchQuery; }
    const QList<int> &searchHits() const { return _searchHits; }
    int searchHitIndex() const { return _searchHitIndex; }
    bool railVisible() const { return _railVisible; }
    // The rail while it is shown (wide views only).
    TopicSearchRail *searchRail() const { return _rail; }
    static constexpr int kRailMinWidth = 900;
    std::optional<int> highlightedNo() const { return _highlightNo; }
    // How long a jumped-to comment stays highlighted; tests lengthen it so a
    // loaded machine cannot end it between two checks, then end it themselves.
    void setHighlightDuration(int ms) { _highlightMs = ms; }
    QTimer *highlightTimer() const { return _highlightTimer; }

    // State, for the shell, navigation and tests.
    const QList<Comment> &_displayComments() const { return _displayed; }
    int _pageCountLive() const;
    bool _hasNext() const;
    bool _hasPrev() const;
    int currentPage() const { return _currentPage; }
    CommentFilterLevel filterLevel() const { return _filterLevel; }
    bool isRestoring() const { return _restore.restoring(); }
    bool restoreDone() const { return _restore.done(); }
    // Restores in a row that ended without reaching their comment.
    int failedRestores() const { return _restore.failedRuns(); }
    bool isLoadingMore() const { return _loadingMore; }
    TopicDetailController &controller() const { return *_vm; }
    const TopicDetailInputs &inputs() const { return _inputs; }
    VariableListMeasurer &_measForPage(int page);
    TopicDetailPage *pageWidget(int page) const;
    TopicDetailPage *currentPageWidget() const { return pageWidget(_currentPage); }
    const QHash<int, double> &pageOffsets() const { return _pageOffsets; }
    void _saveFromPage(int page);

    // Widgets, for tests.
    QLabel *titleLabel() const { return _titleLabel; }
    QLabel *subtitleLabel() const { return _subtitleLabel; }
    QLabel *pageIndicator() const { return _indicator; }
    QLabel *emptyLabel() const { return _emptyLabel; }
    QPushButton *clearFilterButton() const { return _clearFilter; }
    QPushButton *continueButton() const { return _continue; }
    QToolButton *prevButton() const { return _prev; }
    QToolButton *nextButton() const { return _next; }
    QToolButton *filterButton() const { return _filterButton; }
    QToolButton *reloadButton() const { return _reloadButton; }
    QToolButton *menuButton() const { return _menuButton; }
    QToolButton *searchButton() const { return _searchButton; }
    QToolButton *topButton() const { return _topButton; }
    QToolButton *bottomButton() const { return _bottomButton; }
    QToolButton *composeButton() const { return _composeButton; }
    PageStrip *strip() const { return _strip; }
    bool showsLoadingSpinner() const;

signals:
    // After every redraw.
    void redrawn();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _buildHeader();
    void _buildBody();
    void _redraw();
    void _refreshPage(TopicDetailPage *page);
    void _placeFloating();
    void _applyBackground();
    void _onControllerChanged();
    void _onPageInView(int page);
    void _onPageScrolled(int page);
    void _afterFrame(std::function<void()> action);
    void _afterFrames(int delayMs, std::function<void()> action);
    void _bindShortcuts();
    void _installPageKeys();
    void _onFirstShown();
    void _onSwipePastStart();
    void _jumpToUnread(bool next);
    void _scrollCurrent(double delta, int ms);
    QCoro::Task<> _jumpToScrollEdge(bool bottom);
    void _syncRail();
    void _setupTile(CommentTile *tile);
    void _openTopicInBrowser();
    void _showDesktopAnchorPopover(AnchorPreviewSheet *preview, QPoint windowPos);
    QCoro::Task<> _rate(Comment comment, bool plus);
    void _openImage(const QString &url);
    QCoro::Task<> _start();
    QCoro::Task<bool> _showTargetPage(int page);
    QCoro::Task<bool> _seekAndScrollToComment(int page, int no);
    void _performApproximateJump(int page, int no);
    bool _tryAlignVisible(int no, int page);
    QCoro::Task<> _restorePageOffset(int page, double offset);
    bool _alive() const { return !_disposed; }

    TopicDetailInputs _inputs;
    TopicDetailShortcutController *_shortcuts;
    Options _options;
    std::shared_ptr<TopicDetailController> _vm;
    Observable::Subscription _vmSub;
    Observable::Subscription _settingsSub;
    Observable::Subscription _flushSub;
    ScrollRestore _restore;
    std::map<int, std::unique_ptr<VariableListMeasurer>> _measurers;
    QHash<int, double> _pageOffsets;
    int _currentPage = 0;
    CommentFilterLevel _filterLevel = CommentFilterLevel::all;
    QSet<int> _blockedNos;
    QList<int> _positions;     // displayed comments as positions in the controller's list
    QList<Comment> _displayed; // the displayed comments themselves
    struct DisplayKey {
        quint64 revision;
        CommentFilterLevel filter;
        qsizetype blocked;
        bool operator==(const DisplayKey &) const = default;
    };
    std::optional<DisplayKey> _displayKey; // what _displayed was built from
    std::optional<int> _highlightNo;
    int _highlightMs = 2000;
    QTimer *_highlightTimer = nullptr; // one timer: a newer jump's highlight is not ended by an older one's
    std::optional<int> _returnNo;
    std::optional<int> _queuedJumpNo; // asked for while another return ran
    QString _searchQuery;
    QList<int> _searchHits;
    int _searchHitIndex = -1;
    bool _railVisible = false;
    bool _canPop = false;
    bool _swipePopStarted = false;
    bool _shownOnce = false;
    bool _loadingMore = false;
    qint64 _lastLoadMoreAtUs = 0;
    bool _disposed = false;
    std::shared_ptr<bool> _aliveToken = std::make_shared<bool>(true);

    NavigationBar *_navBar = nullptr;
    QLabel *_titleLabel = nullptr;
    QLabel *_subtitleLabel = nullptr;
    QToolButton *_searchButton = nullptr;
    QToolButton *_filterButton = nullptr;
    QToolButton *_composeButton = nullptr;
    QToolButton *_reloadButton = nullptr;
    QToolButton *_menuButton = nullptr;
    QStackedLayout *_bodyStack = nullptr;
    AppSpinner *_spinner = nullptr;
    QWidget *_emptyPage = nullptr;
    QLabel *_emptyLabel = nullptr;
    QPushButton *_clearFilter = nullptr;
    QWidget *_pagesArea = nullptr;
    PageStrip *_strip = nullptr;
    QToolButton *_prev = nullptr;
    QToolButton *_next = nullptr;
    QLabel *_indicator = nullptr;
    QPushButton *_continue = nullptr;
    QToolButton *_topButton = nullptr;
    QToolButton *_bottomButton = nullptr;
    QWidget *_railSlot = nullptr;
    TopicSearchRail *_rail = nullptr;
};
