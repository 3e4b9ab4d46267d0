#pragma once
// The screen on which one topic is read: a header (title, subtitle, buttons)
// over a horizontal strip of pages of 100 displayed comments, with vote
// filters. The view owns the topic's controller and the displayed comments,
// draws the header and the body, and wires its parts: the pages
// (TopicPager), the return to a comment (CommentReturn), moving through the
// topic (TopicNavigator), the in-topic search (InTopicSearch) and what is
// done to or from a comment (CommentActions). The rules live in the
// controller and the reading logic.
#include "core/records.h"
#include "logic/displayedcomments.h"
#include "logic/scrollrestore.h"
#include "storage/notifiers.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppSpinner;
class CommentActions;
class CommentFocus;
class CommentReturn;
class InTopicSearch;
class PageControls;
class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;
class TopicDetailController;
class TopicDetailHeader;
class TopicDetailShortcutController;
class TopicEmptyPage;
class TopicNavigator;
class TopicPager;

struct TopicDetailInputs {
    qint64 topicId = 0;
    QString title;
    qint64 commentCount = 0;
    QString postedAt;
    std::optional<qint64> initialCommentNo;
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
    const TopicDetailInputs &inputs() const { return _inputs; }
    TopicDetailController &controller() const { return *_vm; }
    const DisplayedComments &displayed() const { return _displayed; }

    // The parts.
    TopicPager &pager() const { return *_pager; }
    CommentReturn &commentReturn() const { return *_return; }
    TopicNavigator &navigator() const { return *_navigator; }
    InTopicSearch &search() const { return *_search; }
    CommentActions &actions() const { return *_actions; }
    CommentFocus &commentFocus() const { return *_focus; }

    // Normalised words marked in every body (a stored search's hit opened
    // here); the in-topic search's words take their place while it shows some.
    void setMarkedWords(const QStringList &words);
    const QStringList &markedWords() const { return _marks; }

    // The vote filter: the first comment of the page in view stays in sight.
    void setFilter(CommentFilterLevel level);
    CommentFilterLevel filterLevel() const { return _displayed.filter(); }
    void showFilterSheet();

    // Widgets, for tests.
    TopicDetailHeader *header() const { return _header; }
    PageControls *pageControls() const { return _controls; }
    QLabel *emptyLabel() const;
    // Under a failed first page: the reason and 再試行.
    QLabel *failureDetailLabel() const;
    QPushButton *retryButton() const;
    QPushButton *clearFilterButton() const;
    bool showsLoadingSpinner() const;

signals:
    // After every redraw.
    void redrawn();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _makeParts(QWidget *row);
    void _buildHeader();
    void _buildBody();
    void _buildFloating();
    void _redraw();
    void _placeFloating();
    void _applyBackground();
    void _onControllerChanged();
    void _ensureAllFilterThen(std::function<void()> action);
    void _showFirstPage();
    void _onFirstShown();
    void _onSwipePastStart();
    QCoro::Task<> _reload();
    // F5: the first page again after it failed, else newer comments.
    void _refresh();
    QCoro::Task<> _retryLoad();
    void _applyMarks();
    QCoro::Task<> _start();

    TopicDetailInputs _inputs;
    TopicDetailShortcutController *_shortcuts;
    Options _options;
    std::shared_ptr<TopicDetailController> _vm;
    Observable::Subscription _vmSub;
    Observable::Subscription _settingsSub;
    Observable::Subscription _muteSub;
    Observable::Subscription _flushSub;
    DisplayedComments _displayed;
    bool _canPop = false;
    bool _swipePopStarted = false;
    bool _shownOnce = false;
    bool _disposed = false;
    QStringList _openedMarks; // the opener's
    QStringList _marks;       // what the tiles mark
    std::shared_ptr<bool> _aliveToken = std::make_shared<bool>(true);

    TopicPager *_pager = nullptr;
    CommentReturn *_return = nullptr;
    TopicNavigator *_navigator = nullptr;
    InTopicSearch *_search = nullptr;
    CommentActions *_actions = nullptr;
    CommentFocus *_focus = nullptr;

    TopicDetailHeader *_header = nullptr;
    QStackedLayout *_bodyStack = nullptr;
    AppSpinner *_spinner = nullptr;
    TopicEmptyPage *_emptyPage = nullptr;
    QWidget *_pagesArea = nullptr;
    PageControls *_controls = nullptr;
};
