// The topic detail view offscreen: stored topics in a temporary database,
// preferences in a temporary file, newer comments from the in-process demo
// board on loopback.
#include "board/apiservice.h"
#include "board/appconfig.h"
#include "board/boardconfig.h"
#include "logic/topicdetailcontroller.h"
#include "logic/topicdetailshortcutcontroller.h"
#include "logic/topicpages.h"
#include "core/archivetext.h"
#include "ui/reading/intopicsearch.h"
#include "storage/appdatabase.h"
#include "storage/blockservice.h"
#include "storage/cacheservice.h"
#include "storage/pendingwrites.h"
#include "storage/preferences.h"
#include "storage/settingsservice.h"
#include "ui/kit/actionsheet.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/navigationstack.h"
#include "ui/reading/pagestrip.h"
#include "ui/reading/commentlayout.h"
#include "ui/reading/commenttile.h"
#include "ui/reading/pagecontrols.h"
#include "ui/reading/imageviewer.h"
#include "ui/kit/transientscrollbar.h"
#include "ui/reading/topicdetailpage.h"
#include "ui/reading/topicdetailscreen.h"
#include "demoboard.h"
#include "demoenv.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

#include "detailviewfixture.h"

using namespace detail_fixture;

class TestTopicDetailView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void opensStoredTopicWithoutRequest();
    void pagesOfDisplayedComments_data();
    void pagesOfDisplayedComments();
    void floatingControlsLeaveTheTextClear();
    void filtersShowToastAndCount();
    void emptyFilterOffersClearing();
    void keepsFirstCommentInSightAcrossFilter();
    void loadMoreFetchesNewerComments();
    void failedFirstPageOffersRetry();
    void failedRefreshIsSaid();
    void restoresSavedPositionOnBigTopic();
    void savesPositionAfterScrolling();
    void followsSettingsLive();
    void unreachableSavedCommentStopsRetrying_data();
    void unreachableSavedCommentStopsRetrying();
    void dragFromCommentSwipesWithoutLongPress();
    void hiddenCommentsCountBeforeRestoreChoosesPage();
    void restoreLandsOnTheSavedComment_data();
    void restoreLandsOnTheSavedComment();
    void restoreFetchesATargetNotYetStored();
    void openingAtACommentLeavesTheSavedPositionAlone();
    void commentTextReadsOnOwnBackgroundInDarkAppearance();
    void searchedWordsAreMarkedInTheBodies();
    void escapeClosesImageViewer();
    void pageListShowsThinScrollBarWhileScrolling();

private:
    // A topic of the board of 5 to 80 comments that is not old; 0 when none.
    qint64 smallRecentTopic()
    {
        for (qint64 t : _board.topicIds()) {
            const int n = _board.commentTotal(t);
            if (n >= 5 && n <= 80 && !_board.isOldTopic(t))
                return t;
        }
        return 0;
    }

    QTemporaryDir _dir;
    DemoBoard _board{5};
    int _round = 0;
    QStringList _toasts;
};

void TestTopicDetailView::initTestCase()
{
    QVERIFY(_dir.isValid());
    qputenv("XDG_CONFIG_HOME", _dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", _dir.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", _dir.filePath(QStringLiteral("cache")).toUtf8());
    QVERIFY(_board.listen(0) != 0);
    _board.setGrowthInterval(0);
    BoardConfig config = BoardConfig::defaults();
    config.driveUrl = _board.driveUrl();
    config.driveFileId = _board.driveFileId();
    config.webOrigin = _board.webOrigin();
    BoardConfig::setShared(config);
    AppToast::instance().setSleeper([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
    connect(&AppToast::instance(), &AppToast::toastShown, this, [this](const QString &m) { _toasts << m; });
}

void TestTopicDetailView::init()
{
    ++_round;
    testing_support::freshStores(_dir, _round, _board);
    _toasts.clear();
}

void TestTopicDetailView::cleanupTestCase()
{
    AppDatabase::setShared(nullptr);
}

void TestTopicDetailView::opensStoredTopicWithoutRequest()
{
    storeTopic(kTopic, 30);
    ViewWindow w(kTopic, 30, TopicDetailLayout::fullPage);
    TopicDetailView *v = w.view;
    QTRY_VERIFY(settled(v));
    QCOMPARE(v->displayed().comments().size(), 30);
    QVERIFY(!v->showsLoadingSpinner());
    TopicDetailPage *page = v->pager().currentPageWidget();
    QVERIFY(page);
    QTRY_VERIFY(page->isLaidOut());
    QCOMPARE(page->tiles().size(), 30);
    QCOMPARE(page->tiles().first()->layoutGeometry().headerText(), QStringLiteral("No.1  \u2068匿名\u2069  2025/01/10 21:11"));
    QCOMPARE(page->tiles().first()->layoutGeometry().plusText(), QStringLiteral("＋1"));
    // Real, varied heights: a four-line comment with an image is taller than a one-line one.
    QVERIFY(page->tileForNo(15)->height() > page->tileForNo(4)->height() + 60);
    QVERIFY(page->loadMoreButton()->isVisibleTo(page));
    QVERIFY(!page->nextButton()->isVisibleTo(page));
    QCOMPARE(v->header()->subtitleLabel()->text(), QStringLiteral("2025/01/10 21:00 • コメント: 30"));
    QTest::qWait(50);
    QCOMPARE(_board.requests(QStringLiteral("/api/")).size(), 0);
}

void TestTopicDetailView::pagesOfDisplayedComments_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("blocked");
    QTest::addColumn<int>("pages");
    QTest::newRow("100: one page") << 100 << 0 << 1;
    QTest::newRow("101: two pages") << 101 << 0 << 2;
    QTest::newRow("101 with one hidden: one page") << 101 << 1 << 1;
    QTest::newRow("250: three pages") << 250 << 0 << 3;
}

// The chevrons, the jumps to either end, the indicator and "続き" stand in
// bands the comments never scroll under: no first characters of a line, no
// vote count and no anchor chip behind a control, on a middle page too.
void TestTopicDetailView::floatingControlsLeaveTheTextClear()
{
    storeTopic(kTopic, 250);
    ViewWindow w(kTopic, 250);
    TopicDetailView *v = w.view;
    QTRY_VERIFY(settled(v));
    QTest::mouseClick(v->pageControls()->nextButton(), Qt::LeftButton);
    QTRY_COMPARE(v->pager().currentPage(), 1);
    QTRY_VERIFY(!v->pager().strip()->isAnimating());
    TopicDetailPage *page = v->pager().currentPageWidget();
    QTRY_VERIFY(page->isLaidOut());
    const QWidget *viewport = page->viewport();
    // Where tiles draw their text: the viewport less the tiles' inner margin.
    QRect text(viewport->mapTo(v, QPoint(0, 0)), viewport->size());
    text.adjust(CommentLayout::paddingX, 0, -CommentLayout::paddingX, 0);
    const PageControls *c = v->pageControls();
    const QList<QWidget *> controls{c->prevButton(), c->nextButton(), c->topButton(), c->bottomButton(), c->indicator()};
    for (QWidget *control : controls) {
        QVERIFY(control->isVisibleTo(v));
        const QRect at(control->mapTo(v, QPoint(0, 0)), control->size());
        QVERIFY2(!at.intersects(text), qPrintable(control->metaObject()->className() + QStringLiteral(" covers the text")));
    }
    QVERIFY(text.width() > v->width() / 2);
}

void TestTopicDetailView::pagesOfDisplayedComments()
{
    QFETCH(int, stored);
    QFETCH(int, blocked);
    QFETCH(int, pages);
    storeTopic(kTopic, stored);
    for (int i = 0; i < blocked; ++i)
        BlockService::addBlockedComment(kTopic, 50 + i);
    ViewWindow w(kTopic, stored);
    TopicDetailView *v = w.view;
    QTRY_VERIFY(settled(v));
    QCOMPARE(v->displayed().comments().size(), stored - blocked);
    QCOMPARE(v->pager().pageCount(), pages);
    TopicDetailPage *first = v->pager().currentPageWidget();
    QVERIFY(first);
    QCOMPARE(first->tileForNo(50) != nullptr, blocked == 0);
    QCOMPARE(v->pageControls()->indicator()->isVisibleTo(v), pages > 1);
    QCOMPARE(first->nextButton()->isVisibleTo(first), pages > 1);
    QCOMPARE(first->loadMoreButton()->isVisibleTo(first), pages == 1);
    QVERIFY(!v->pageControls()->prevButton()->isVisibleTo(v));
    QCOMPARE(v->pageControls()->nextButton()->isVisibleTo(v), pages > 1);
    if (pages == 1)
        return;
    QCOMPARE(v->pageControls()->indicator()->text(), QStringLiteral("1 / %1").arg(pages));
    QTest::mouseClick(v->pageControls()->nextButton(), Qt::LeftButton);
    QTRY_COMPARE(v->pager().currentPage(), 1);
    QTRY_VERIFY(!v->pager().strip()->isAnimating());
    QCOMPARE(v->pageControls()->indicator()->text(), QStringLiteral("2 / %1").arg(pages));
    QVERIFY(v->pageControls()->prevButton()->isVisibleTo(v));
    TopicDetailPage *second = v->pager().currentPageWidget();
    QCOMPARE(second->tiles().first()->commentNo(), 101);
    // "次の100件へ" on a page that has one.
    if (pages > 2) {
        QTest::mouseClick(second->nextButton(), Qt::LeftButton);
        QTRY_COMPARE(v->pager().currentPage(), 2);
        QCOMPARE(v->pager().currentPageWidget()->tiles().size(), stored - 200);
    }
    // A horizontal trackpad swipe to the right goes back one page.
    QTRY_VERIFY(!v->pager().strip()->isAnimating());
    const int before = v->pager().currentPage();
    QWidget *viewport = v->pager().currentPageWidget()->viewport();
    QWheelEvent swipe(QPointF(100, 100), viewport->mapToGlobal(QPointF(100, 100)), QPoint(200, 0), QPoint(0, 0),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &swipe);
    QTRY_COMPARE(v->pager().currentPage(), before - 1);
}

void TestTopicDetailView::filtersShowToastAndCount()
{
    storeTopic(kTopic, 260);
    ViewWindow w(kTopic, 260);
    TopicDetailView *v = w.view;
    QTRY_VERIFY(settled(v));

    // From the sheet: 普通🍙 keeps plus > minus and plus not 0.
    QTest::mouseClick(v->header()->filterButton(), Qt::LeftButton);
    QPushButton *choice = nullptr;
    QTRY_VERIFY((choice = sheetButton(QStringLiteral("普通🍙"))) != nullptr);
    QTest::mouseClick(choice, Qt::LeftButton);
    QTRY_COMPARE(v->filterLevel(), CommentFilterLevel::positive);
    const int expected = 210;
    QCOMPARE(v->displayed().comments().size(), expected);
    QTRY_VERIFY(_toasts.contains(QStringLiteral("%1件に絞り込みました").arg(expected)));
    QCOMPARE(v->header()->subtitleLabel()->text(), QStringLiteral("絞り込み中: %1件を表示").arg(expected));
    QCOMPARE(v->pager().currentPage(), 0);
    QVERIFY(!v->pageControls()->continueButton()->isVisibleTo(v));
    QVERIFY(!v->pager().currentPageWidget()->loadMoreButton()->isVisibleTo(v->pager().currentPageWidget()));

    // Legend: plus ≥ 10 and plus > 3 × minus.
    const int legend = 60;
    v->setFilter(CommentFilterLevel::legend);
    QCOMPARE(v->displayed().comments().size(), legend);
    QTRY_VERIFY(_toasts.contains(QStringLiteral("%1件に絞り込みました").arg(legend)));

    // Back to all through the sheet's first choice.
    QTest::mouseClick(v->header()->filterButton(), Qt::LeftButton);
    QTRY_VERIFY((choice = sheetButton(QStringLiteral("なし"))) != nullptr);
    QTest::mouseClick(choice, Qt::LeftButton);
    QTRY_COMPARE(v->filterLevel(), CommentFilterLevel::all);
    QTRY_VERIFY(_toasts.contains(QStringLiteral("全件表示に戻しました")));
    QCOMPARE(v->displayed().comments().size(), 260);
    QCOMPARE(v->header()->subtitleLabel()->text(), QStringLiteral("2025/01/10 21:00 • コメント: 260"));
}

void TestTopicDetailView::emptyFilterOffersClearing()
{
    storeTopic(kTopic, 3); // plus 1 … 3: nothing reaches legend
    ViewWindow w(kTopic, 3);
    TopicDetailView *v = w.view;
    QTRY_VERIFY(settled(v));
    v->setFilter(CommentFilterLevel::legend);
    QTRY_VERIFY(_toasts.contains(QStringLiteral("0件に絞り込みました")));
    QCOMPARE(v->emptyLabel()->text(), QStringLiteral("条件に合うコメントがありません"));
    QVERIFY(v->emptyLabel()->isVisible());
    QVERIFY(!v->pageControls()->indicator()->isVisible());
    QVERIFY(v->clearFilterButton()->isVisible());
    QTest::mouseClick(v->clearFilterButton(), Qt::LeftButton);
    QCOMPARE(v->filterLevel(), CommentFilterLevel::all);
    QCOMPARE(v->displayed().comments().size(), 3);
    QTRY_VERIFY(_toasts.contains(QStringLiteral("全件表示に戻しました")));
}

void TestTopicDetailView::keepsFirstCommentInSightAcrossFilter()
{
    storeTopic(kTopic, 400);
    ViewWindow w(kTopic, 400);
    TopicDetailView *v = w.view;
    QTRY_VERIFY(settled(v));
    v->pager().goToPage(2);
    QTRY_COMPARE(v->pager().currentPage(), 2);
    QTRY_VERIFY(!v->pager().strip()->isAnimating());
    // No. 201 (plus 6, minus 1) passes 普通; it stays in sight on the filtered pages.
    v->setFilter(CommentFilterLevel::positive);
    QTRY_VERIFY(!v->commentReturn().restoring() && v->pager().currentPage() > 0);
    QTRY_COMPARE(firstVisibleNo(v), 201);
}

void TestTopicDetailView::loadMoreFetchesNewerComments()
{
    const qint64 id = smallRecentTopic();
    QVERIFY(id != 0);
    const int total = _board.commentTotal(id);
    // The controller's clock, moved on by hand past its delta throttle.
    auto shift = std::make_shared<qint64>(0);
    TopicDetailView::Options options;
    options.makeController = [shift](const TopicDetailInputs &in) {
        TopicDetailController::Options o;
        o.clock = [shift] { return QDateTime::currentDateTime().addMSecs(*shift); };
        return TopicDetailController::create(in.topicId, in.title, in.commentCount, in.postedAt, in.rememberPosition, o);
    };
    ViewWindow w(id, total, std::move(options));
    TopicDetailView *v = w.view;
    QTRY_VERIFY(settled(v));
    QCOMPARE(v->displayed().comments().size(), total);
    _board.clearRequests();
    _board.growTopic(id, 7);

    TopicDetailPage *page = v->pager().currentPageWidget();
    QPushButton *more = page->loadMoreButton();
    QVERIFY(more->isVisibleTo(page));
    QCOMPARE(more->text(), QStringLiteral("さらに読み込む"));
    QTest::mouseClick(more, Qt::LeftButton);
    QTRY_COMPARE(v->displayed().comments().size(), total + 7);
    QTRY_VERIFY(!v->pager().isLoadingMore());
    QCOMPARE(v->pager().currentPageWidget()->tiles().last()->commentNo(), total + 7);
    QCOMPARE(more->text(), QStringLiteral("さらに読み込む"));
    QVERIFY(more->isEnabled());
    QVERIFY(!_board.requests(QStringLiteral("/api/")).isEmpty());

    // The tab's refresh command fetches a delta too.
    _board.growTopic(id, 2);
    *shift += 1100; // the controller lets one delta per second through
    QVERIFY(w.shortcuts.refresh());
    QTRY_COMPARE(v->displayed().comments().size(), total + 9);
}

void TestTopicDetailView::failedFirstPageOffersRetry()
{
    const qint64 id = smallRecentTopic();
    QVERIFY(id != 0);
    const int total = _board.commentTotal(id);
    _board.setFault(QStringLiteral("/api/"), DemoFault{500, 0, DemoFault::Body::normal, {}, {}, -1, 0, {}});
    ViewWindow w(id, total);
    TopicDetailView *v = w.view;
    QTRY_VERIFY(!v->controller().isLoading());
    // Not an empty topic under a header that counts its comments: a failure,
    // its reason as a reader reads it, and a retry.
    QCOMPARE(v->emptyLabel()->text(), QStringLiteral("コメントを読み込めませんでした"));
    QVERIFY(v->emptyLabel()->isVisibleTo(v));
    QVERIFY(v->failureDetailLabel()->isVisibleTo(v));
    QVERIFY(!v->failureDetailLabel()->text().isEmpty());
    QVERIFY(!v->failureDetailLabel()->text().contains(QStringLiteral("Exception")));
    // Shown whole: on one line when it fits, else with the height its lines need.
    QLabel *detail = v->failureDetailLabel();
    QTRY_VERIFY(detail->height() >= detail->heightForWidth(detail->width()));
    QVERIFY(v->retryButton()->isVisibleTo(v));
    QCOMPARE(v->retryButton()->text(), QStringLiteral("再試行"));
    QVERIFY(!v->clearFilterButton()->isVisibleTo(v));

    // Still failing: the failure stays; then the board answers.
    QTest::mouseClick(v->retryButton(), Qt::LeftButton);
    QTRY_VERIFY(!v->controller().isLoading());
    QVERIFY(v->retryButton()->isVisibleTo(v));
    _board.clearFaults();
    QTest::mouseClick(v->retryButton(), Qt::LeftButton);
    QTRY_COMPARE(v->displayed().comments().size(), total);
    QTRY_VERIFY(v->pager().currentPageWidget() && v->pager().currentPageWidget()->isVisibleTo(v));
    QVERIFY(!v->controller().loadError());
}

void TestTopicDetailView::failedRefreshIsSaid()
{
    storeTopic(kTopic, 30);
    ViewWindow w(kTopic, 30);
    TopicDetailView *v = w.view;
    QTRY_VERIFY(settled(v));
    _board.setFault(QStringLiteral("/api/"), DemoFault{500, 0, DemoFault::Body::normal, {}, {}, -1, 0, {}});
    // F5 on the tab: the lists say a failed refresh, so does the topic.
    QVERIFY(w.shortcuts.refresh());
    QTRY_VERIFY(!_toasts.isEmpty());
    QVERIFY2(_toasts.last().startsWith(QStringLiteral("データの更新に失敗しました: ")), qPrintable(_toasts.last()));
    QVERIFY(!_toasts.last().contains(QStringLiteral("Exception")));
    QTRY_VERIFY(!v->pager().isLoadingMore());
    QCOMPARE(v->displayed().comments().size(), 30);
}

void TestTopicDetailView::restoresSavedPositionOnBigTopic()
{
    storeTopic(kTopic, 10000);
    Preferences::shared().setInt(QStringLiteral("scroll_%1").arg(kTopic), 7345);
    Preferences::shared().setReal(QStringLiteral("scroll_frac_%1").arg(kTopic), 0.4);
    ViewWindow w(kTopic, 10000);
    TopicDetailView *v = w.view;
    QCOMPARE(v->pageControls()->continueButton()->text(), QStringLiteral("続き: No.7345"));
    QTRY_VERIFY_WITH_TIMEOUT(settled(v), 20000);
    QCOMPARE(v->pager().currentPage(), 73);
    QCOMPARE(v->pageControls()->indicator()->text(), QStringLiteral("74 / 100"));
    TopicDetailPage *page = v->pager().currentPageWidget();
    CommentTile *tile = page->tileForNo(7345);
    QVERIFY(tile);
    QCOMPARE(firstVisibleNo(v), 7345);
    QVERIFY(qAbs(page->offset() - (tile->y() + 0.4 * tile->height())) <= 1.0);
    QVERIFY(!v->pageControls()->continueButton()->isVisibleTo(v));
    // Reached, the position stays where it was; the fraction is written back.
    QTRY_VERIFY(Preferences::shared().getReal(QStringLiteral("scroll_frac_%1").arg(kTopic)).value_or(0) > 0.39);
    QCOMPARE(Preferences::shared().getInt(QStringLiteral("scroll_%1").arg(kTopic)).value_or(0), 7345);
    QCOMPARE(_board.requests(QStringLiteral("/api/")).size(), 0);
}

void TestTopicDetailView::savesPositionAfterScrolling()
{
    storeTopic(kTopic, 150);
    const QString key = QStringLiteral("scroll_%1").arg(kTopic);
    {
        ViewWindow w(kTopic, 150);
        TopicDetailView *v = w.view;
        QTRY_VERIFY(settled(v));
        TopicDetailPage *page = v->pager().currentPageWidget();
        QTRY_VERIFY(page->isLaidOut());
        CommentTile *tile = page->tileForNo(40);
        page->verticalScrollBar()->setValue(tile->y() + tile->height() / 2);
        QCOMPARE(firstVisibleNo(v), 40);

        // The scroll bar appearing narrows the tiles; the comment at the top stays.
        QTRY_COMPARE(Preferences::shared().getInt(key).value_or(0), 40);
        const double frac = Preferences::shared().getReal(QStringLiteral("scroll_frac_%1").arg(kTopic)).value_or(0);
        QVERIFY2(frac > 0.3 && frac < 0.7, qPrintable(QString::number(frac)));

        // So does a narrower window.
        v->window()->resize(v->window()->width() - 120, v->window()->height());
        QTRY_VERIFY(page->width() == v->pager().strip()->width());
        QTRY_COMPARE(firstVisibleNo(v), 40);

        // Back up: the stored position never goes back.
        const qint64 reached = Preferences::shared().getInt(key).value_or(0);
        page->verticalScrollBar()->setValue(page->tileForNo(10)->y());
        QTRY_COMPARE(firstVisibleNo(v), 10);
        pendingWrites().flushAll(); // the position in sight and any save still waiting, written now
        QCOMPARE(Preferences::shared().getInt(key).value_or(0), reached);

        // Further down, then closing at once: the pending position is written on disposal.
        page->verticalScrollBar()->setValue(page->tileForNo(70)->y());
    }
    const qint64 closed = Preferences::shared().getInt(key).value_or(0);
    QVERIFY(closed >= 69);

    // Reopened: the view returns to the saved comment.
    ViewWindow again(kTopic, 150);
    QTRY_VERIFY(settled(again.view));
    QCOMPARE(firstVisibleNo(again.view), int(closed));
}

void TestTopicDetailView::followsSettingsLive()
{
    storeTopic(kTopic, 20);
    ViewWindow w(kTopic, 20);
    TopicDetailView *v = w.view;
    QTRY_VERIFY(settled(v));
    TopicDetailPage *page = v->pager().currentPageWidget();
    QTRY_VERIFY(page->isLaidOut());
    const int before = page->tileForNo(3)->height();
    SettingsService::instance().setFontSize(22);
    SettingsService::instance().setBackgroundColor(QColor(QStringLiteral("#202020")));
    QVERIFY(page->tileForNo(3)->height() > before);
    QCOMPARE(v->palette().color(QPalette::Window), QColor(QStringLiteral("#202020")));
    // The round buttons floating over the comments turn dark with the page,
    // whatever the desktop's appearance.
    for (QToolButton *b : {v->pageControls()->topButton(), v->pageControls()->bottomButton()}) {
        const QImage fill = b->grab().toImage();
        QVERIFY2(QColor(fill.pixel(5, fill.height() / 2)).lightness() < 100, qPrintable(b->toolTip()));
    }
}

void TestTopicDetailView::unreachableSavedCommentStopsRetrying_data()
{
    QTest::addColumn<bool>("boardRefuses");
    QTest::newRow("saved number above the board's last") << false;
    QTest::newRow("board refuses comment pages") << true;
}

void TestTopicDetailView::unreachableSavedCommentStopsRetrying()
{
    QFETCH(bool, boardRefuses);
    storeTopic(kTopic, 30);
    Preferences::shared().setInt(QStringLiteral("scroll_%1").arg(kTopic), 500);
    if (boardRefuses)
        _board.setFault(QStringLiteral("/api/"), DemoFault{500, 0, DemoFault::Body::normal, {}, {}, -1, 0, {}});
    // The controller's clock, which its throttle waits move on at once.
    auto shift = std::make_shared<qint64>(0);
    auto waits = std::make_shared<int>(0);
    TopicDetailView::Options options;
    options.makeController = [shift, waits](const TopicDetailInputs &in) {
        TopicDetailController::Options o;
        o.clock = [shift] { return QDateTime::currentDateTime().addMSecs(*shift); };
        o.sleep = [shift, waits](std::chrono::milliseconds ms) -> QCoro::Task<> {
            ++*waits;
            *shift += ms.count();
            co_return;
        };
        return TopicDetailController::create(in.topicId, in.title, in.commentCount, in.postedAt, in.rememberPosition, o);
    };
    ViewWindow w(kTopic, 30, std::move(options));
    TopicDetailView *v = w.view;
    QTRY_VERIFY_WITH_TIMEOUT(v->commentReturn().failedRuns() >= 3 && !v->commentReturn().restoring(), 10000);
    // Given up: no redraw loop, no request beyond one delta per try (each
    // waits out the delta throttle instead of giving up at once).
    QSignalSpy redraws(v, &TopicDetailView::redrawn);
    const qsizetype requests = _board.requests(QStringLiteral("/api/")).size();
    QVERIFY2(requests <= 3, qPrintable(QString::number(requests)));
    // Past the throttle: a poller would ask again at once, and its request
    // reaches the board before the test's own.
    const int waited = *waits;
    *shift += 5000;
    QVERIFY(testing_support::boardRoundTrip(_board));
    QCOMPARE(*waits, waited);
    QCOMPARE(redraws.count(), 0);
    QCOMPARE(_board.requests(QStringLiteral("/api/")).size(), requests);
    // The reader can still ask for the saved position.
    QVERIFY(!v->commentReturn().done());
    QVERIFY(v->pageControls()->continueButton()->isVisibleTo(v));
    QCOMPARE(v->pager().currentPage(), 0);
}

namespace {
// A mouse event at a fixed place on the screen, whatever moves under it.
void sendMouse(QWidget *target, QEvent::Type type, QPoint global, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, target->mapFromGlobal(QPointF(global)), QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}
} // namespace

void TestTopicDetailView::dragFromCommentSwipesWithoutLongPress()
{
    // The first page is built before its comments arrive; it swipes like the others.
    storeTopic(kTopic, 250);
    ViewWindow w(kTopic, 250);
    TopicDetailView *v = w.view;
    QTRY_VERIFY(settled(v));
    CommentTile *tile = v->pager().currentPageWidget()->tileForNo(2);
    QVERIFY(tile);
    tile->setLongPressInterval(40);
    const QPoint start = tile->mapToGlobal(QPoint(tile->width() * 3 / 4, tile->height() / 2));
    sendMouse(tile, QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (int dx = 15; dx <= 300; dx += 15)
        sendMouse(tile, QEvent::MouseMove, start - QPoint(dx, 0), Qt::LeftButton);
    QTest::qWait(120); // three long-press intervals with the button still down
    sendMouse(tile, QEvent::MouseButtonRelease, start - QPoint(300, 0), Qt::NoButton);
    QTRY_COMPARE(v->pager().currentPage(), 1);
    QVERIFY(!sheetButton(QStringLiteral("クリップに登録する")));

    // A press held still is still a long press.
    QTRY_VERIFY(!v->pager().strip()->isAnimating());
    CommentTile *other = v->pager().currentPageWidget()->tileForNo(102);
    QVERIFY(other);
    other->setLongPressInterval(40);
    QTest::mousePress(other, Qt::LeftButton, {}, QPoint(other->width() / 2, other->height() / 2));
    QTRY_VERIFY(sheetButton(QStringLiteral("クリップに登録する")));
    QTest::mouseRelease(other, Qt::LeftButton, {}, QPoint(other->width() / 2, other->height() / 2));
}

void TestTopicDetailView::hiddenCommentsCountBeforeRestoreChoosesPage()
{
    // No.101 is the 100th displayed comment once No.50 is hidden: the first page, never the second.
    storeTopic(kTopic, 250);
    BlockService::addBlockedComment(kTopic, 50);
    Preferences::shared().setInt(QStringLiteral("scroll_%1").arg(kTopic), 101);
    ViewWindow w(kTopic, 250);
    TopicDetailView *v = w.view;
    QSignalSpy pages(v->pager().strip(), &PageStrip::pageInViewChanged);
    QTRY_VERIFY(settled(v));
    QCOMPARE(v->pager().currentPage(), 0);
    TopicDetailPage *page = v->pager().currentPageWidget();
    QVERIFY(page->tileForNo(101));
    QCOMPARE(page->offset(), page->maxExtent()); // the last comment of page 1
    QCOMPARE(pages.count(), 0);
    QCOMPARE(v->commentReturn().failedRuns(), 0);
}

void TestTopicDetailView::restoreLandsOnTheSavedComment_data()
{
    QTest::addColumn<int>("saved");
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("local"); // the reader's own comments, shown after the board's
    // Pages hold 100 displayed comments: the edges, and hidden ones before or after the target.
    QTest::newRow("No.1") << 1 << QList<int>{} << 0 << 0;
    QTest::newRow("No.100, last of the first page") << 100 << QList<int>{} << 0 << 0;
    QTest::newRow("No.101, first of the second") << 101 << QList<int>{} << 1 << 0;
    QTest::newRow("No.102 after one hidden") << 102 << QList<int>{7} << 1 << 0;
    QTest::newRow("No.101 with a hidden one after it") << 101 << QList<int>{150} << 1 << 0;
    QTest::newRow("No.201 after two hidden") << 201 << QList<int>{3, 120} << 1 << 0;
    QTest::newRow("the last comment") << 250 << QList<int>{} << 2 << 0;
    QTest::newRow("the last comment, own comments after it") << 250 << QList<int>{} << 2 << 2;
    QTest::newRow("No.101, own comments present") << 101 << QList<int>{} << 1 << 2;
}

void TestTopicDetailView::restoreLandsOnTheSavedComment()
{
    QFETCH(int, saved);
    QFETCH(QList<int>, hidden);
    QFETCH(int, page);
    QFETCH(int, local);
    storeTopic(kTopic, 250);
    for (int no : hidden)
        BlockService::addBlockedComment(kTopic, no);
    QStringList own;
    for (int i = 0; i < local; ++i)
        own << QStringLiteral("{\"no\": 0, \"body\": \"自分のコメント%1\", \"name\": \"匿名\"}").arg(i);
    if (local > 0)
        QVERIFY(Preferences::shared().setTextList(PrefKeys::localComments(kTopic), own));
    Preferences::shared().setInt(QStringLiteral("scroll_%1").arg(kTopic), saved);
    ViewWindow w(kTopic, 250);
    TopicDetailView *v = w.view;
    QTRY_VERIFY(settled(v));
    QCOMPARE(v->pager().currentPage(), page);
    TopicDetailPage *p = v->pager().currentPageWidget();
    const CommentTile *t = p->tileForNo(saved);
    QVERIFY(t);
    // At the top, or near a page's end as far down as the page goes, with the comment in sight.
    const bool atTop = firstVisibleNo(v) == saved;
    const bool inSightAtEnd = p->offset() == p->maxExtent() && t->y() + t->height() > p->offset()
        && t->y() < p->offset() + p->viewport()->height();
    QVERIFY2(atTop || inSightAtEnd, qPrintable(QStringLiteral("first visible No.%1").arg(firstVisibleNo(v))));
    QCOMPARE(v->commentReturn().failedRuns(), 0);
    QCOMPARE(v->displayed().comments().size(), 250 - hidden.size() + local);
    QCOMPARE(_board.requests(QStringLiteral("/api/")).size(), 0);
}

void TestTopicDetailView::restoreFetchesATargetNotYetStored()
{
    qint64 id = 0;
    for (qint64 t : _board.topicIds())
        if (_board.commentTotal(t) >= 250 && !_board.isOldTopic(t)) {
            id = t;
            break;
        }
    QVERIFY(id != 0);
    storeTopic(id, 30);
    Preferences::shared().setInt(QStringLiteral("scroll_%1").arg(id), 150);
    ViewWindow w(id, _board.commentTotal(id));
    TopicDetailView *v = w.view;
    QTRY_VERIFY_WITH_TIMEOUT(settled(v), 15000);
    QVERIFY(!_board.requests(QStringLiteral("/api/topic/")).isEmpty()); // fetched first
    QCOMPARE(v->pager().currentPage(), 1);
    QTRY_COMPARE(firstVisibleNo(v), 150);
}

void TestTopicDetailView::openingAtACommentLeavesTheSavedPositionAlone()
{
    // A clip opens its topic at the clipped comment without touching where the reader was.
    storeTopic(kTopic, 250);
    const QString key = QStringLiteral("scroll_%1").arg(kTopic);
    Preferences::shared().setInt(key, 30);
    QWidget window;
    auto *l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    auto *stack = new NavigationStack(&window);
    l->addWidget(stack);
    auto *v = new TopicDetailScreen(kTopic, QStringLiteral("猫の話"), 0, QStringLiteral("2025/01/10 21:00"), 180, false);
    stack->setRootPage(v);
    window.resize(480, 720);
    window.show();
    QTRY_VERIFY(settled(v));
    QCOMPARE(v->pager().currentPage(), 1);
    QTRY_COMPARE(v->pager().commentInSight().value_or(0), 180);
    TopicDetailPage *page = v->pager().currentPageWidget();
    page->verticalScrollBar()->setValue(page->tileForNo(190)->y());
    QTRY_COMPARE(firstVisibleNo(v), 190);
    pendingWrites().flushAll();
    QCOMPARE(Preferences::shared().getInt(key), std::optional<qint64>(30));
}

void TestTopicDetailView::commentTextReadsOnOwnBackgroundInDarkAppearance()
{
    // The desktop is dark; the reader keeps the default white background.
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Text, Qt::white);
    QApplication::setPalette(dark);
    struct Restore {
        QPalette p;
        ~Restore() { QApplication::setPalette(p); }
    } restore{before};

    storeTopic(kTopic, 5);
    ViewWindow w(kTopic, 5);
    TopicDetailView *v = w.view;
    QTRY_VERIFY(settled(v));
    QCOMPARE(v->palette().color(QPalette::Window), QColor(Qt::white));
    CommentTile *tile = v->pager().currentPageWidget()->tileForNo(3);
    QVERIFY(tile);
    const QImage shot = v->grab(QRect(tile->mapTo(v, QPoint(0, 0)), tile->size())).toImage();
    int dark_pixels = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            dark_pixels += QColor(shot.pixel(x, y)).lightness() < 90 ? 1 : 0;
    // Black body text on the white background: hundreds of dark pixels.
    QVERIFY2(dark_pixels > 300, qPrintable(QString::number(dark_pixels)));
    QCOMPARE(v->header()->titleLabel()->palette().color(QPalette::WindowText), QColor(Qt::black));
}

void TestTopicDetailView::escapeClosesImageViewer()
{
    storeTopic(kTopic, 10);
    ViewWindow w(kTopic, 10);
    TopicDetailView *v = w.view;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QTRY_VERIFY(settled(v));
    CommentTile *tile = v->pager().currentPageWidget()->tileForNo(5); // carries an image
    QVERIFY(tile && tile->onImageTap);
    tile->onImageTap(QStringLiteral("https://img.example.com/5.jpg"));
    ImageViewerPage *viewer = nullptr;
    QTRY_VERIFY((viewer = w.window.findChild<ImageViewerPage *>()) != nullptr);
    QTRY_VERIFY(QApplication::focusWidget() && (QApplication::focusWidget() == viewer
                                                || viewer->isAncestorOf(QApplication::focusWidget())));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!w.window.findChild<ImageViewerPage *>());
    QCOMPARE(w.stack->depth(), 1);
}

void TestTopicDetailView::pageListShowsThinScrollBarWhileScrolling()
{
    storeTopic(kTopic, 60);
    ViewWindow w(kTopic, 60);
    TopicDetailView *v = w.view;
    QTRY_VERIFY(settled(v));
    TopicDetailPage *page = v->pager().currentPageWidget();
    TransientScrollBar *bar = page->scrollIndicator();
    QVERIFY(bar);
    QVERIFY(!page->verticalScrollBar()->isVisible());
    QVERIFY(!bar->isVisible());
    // Held long enough to be seen at full strength however slow the build.
    bar->setHideDelay(60000);
    page->jumpTo(page->maxExtent() / 2);

    QTRY_COMPARE(bar->opacity(), 1.0);
    QVERIFY(bar->isVisible());
    const QRectF thumb = bar->thumbRect();
    QCOMPARE(thumb.width(), 3.0);
    QVERIFY(thumb.height() >= 18);
    QVERIFY(thumb.top() >= 3 && thumb.bottom() <= bar->height() - 3);
    QCOMPARE(bar->geometry().right(), page->width() - 1 - 3);
    // Quiet again: it fades away.
    bar->setHideDelay(100);
    page->jumpTo(page->maxExtent() / 3);
    QTRY_VERIFY(!bar->isVisible());
}

QTEST_MAIN(TestTopicDetailView)
#include "test_topicdetailview.moc"

// A stored search's words are marked in the bodies that hold them, whatever
// their width; the in-topic search's words take their place while its rail
// shows them, and a comment number there marks nothing.
void TestTopicDetailView::searchedWordsAreMarkedInTheBodies()
{
    storeTopic(kTopic, 30);
    ViewWindow w(kTopic, 30);
    w.window.resize(1000, 720); // wide enough for the rail
    TopicDetailView *v = w.view;
    QTRY_VERIFY(settled(v));
    v->setMarkedWords(archivetext::parseQuery(QStringLiteral("ｸﾛﾜｯｻﾝ")).words); // half-width as typed
    TopicDetailPage *page = v->pager().currentPageWidget();
    const auto markedText = [page](int no) {
        CommentTile *tile = page->tileForNo(no);
        QStringList texts;
        for (const auto &[from, to] : tile->markedRanges())
            texts << tile->comment().body.mid(from, to - from);
        return texts;
    };
    QCOMPARE(markedText(2), QStringList{QStringLiteral("クロワッサン")});
    QCOMPARE(markedText(4), QStringList{QStringLiteral("クロワッサン")});
    QVERIFY(markedText(1).isEmpty());
    // What the reader sees: a yellow mark on the tile.
    const auto yellowPixels = [v, page](int no) {
        CommentTile *tile = page->tileForNo(no);
        const QImage shot = v->grab(QRect(tile->mapTo(v, QPoint(0, 0)), tile->size())).toImage();
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c(shot.pixel(x, y));
                n += c.red() > 200 && c.green() > 160 && c.blue() < 80 ? 1 : 0;
            }
        return n;
    };
    QVERIFY(yellowPixels(2) > 50);
    QCOMPARE(yellowPixels(1), 0);

    v->search().toggle();
    QTRY_VERIFY(v->search().rail());
    v->search().updateQuery(QStringLiteral("猫"));
    QCOMPARE(markedText(2), QStringList{QStringLiteral("猫")});
    QVERIFY(markedText(4).isEmpty());
    v->search().updateQuery(QStringLiteral("12")); // a comment's number
    QCOMPARE(markedText(2), QStringList{QStringLiteral("クロワッサン")});
    v->search().updateQuery(QStringLiteral("猫"));
    v->search().toggle(); // the rail closed: the stored search's words again
    QTRY_VERIFY(!v->search().rail());
    QCOMPARE(markedText(2), QStringList{QStringLiteral("クロワッサン")});
}
