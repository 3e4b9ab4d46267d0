// 履歴, 検索 and the history panel as the user sees them, offscreen, against
// the in-process demo board with the stores in a temporary directory.
#include "test_kit_helpers.h"
#include "board/apiservice.h"
#include "core/json.h"
#include "logic/favoritesstate.h"
#include "logic/historypanelstate.h"
#include "logic/searchstate.h"
#include "logic/topictilestate.h"
#include "storage/storageapi.h"
#include "ui/kit/elidedtext.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/toastview.h"
#include "ui/kit/colors.h"
#include "ui/lists/favoritesscreen.h"
#include "ui/lists/historypanel.h"
#include "ui/lists/searchscreen.h"
#include "ui/lists/topictile.h"
#include "ui/shell/appsections.h"
#include "ui/shell/desktopwindow.h"
#include "ui/shell/macshell.h"
#include "demoboard.h"
#include "demoenv.h"
#include "storerefusal.h"
#include "transportfaults.h"
#include "waitfor.h"

#include <QAction>
#include <QCoroSignal>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

using namespace std::chrono_literals;

namespace {

// Holds whatever waits on it until the test opens it.
class Gate : public QObject {
    Q_OBJECT
public:
    // Counts the call, then suspends until the next `opened` emission; one emit resumes every
    // coroutine suspended here at that moment, so a test can release all pending sleeps at once.
    QCoro::Task<> wait()
    {
        // Incremented before suspending, so a test polling `waiting` sees the sleeper reached even
        // while it is still held.
        ++waiting;
        co_await qCoro(this, &Gate::opened);
    }
    // Never decremented: it counts calls made so far, not coroutines still held. For example, a
    // check over two topics reads 1 after the first sleep and 2 after the second.
    int waiting = 0;
signals:
    void opened();
};

// The arguments one call of the FavoritesScreen open callback received; the test compares them
// with the board's id, title and comment total. A count of -1 means no value was stored.
struct Opened {
    qint64 id = 0;
    QString title;
    int count = -1;
    QString posted;
};

// A window whose root page is `screen`, so toasts have a place.
struct ScreenWindow {
    KitWindow kit;
    // The default 420 by 700 size is the width that the long-keyword test expects the search
    // screen to keep.
    explicit ScreenWindow(QWidget *screen, QSize size = QSize(420, 700)) : kit(size) { kit.stack->setRootPage(screen); }
};

// Walks every top-level widget, not only one window, and keeps just the ToastView children that
// are visible, so only toasts on screen right now are returned.
QStringList visibleToasts()
{
    QStringList out;
    for (QWidget *w : QApplication::topLevelWidgets())
        for (auto *t : w->findChildren<ToastView *>())
            if (t->isVisible())
                out << t->message();
    return out;
}

// Presses at the handle's centre and moves `dy` pixels with the left button held, but sends no
// release, so the drag stays open until `release` ends it. That lets a test check state mid-drag.
void dragBy(QWidget *handle, int dy)
{
    const QPoint local(handle->width() / 2, handle->height() / 2);
    const QPoint global = handle->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    // A move carries no triggering button, so `button` is NoButton while `buttons` reports the
    // left one as still held.
    QMouseEvent move(QEvent::MouseMove, local + QPoint(0, dy), global + QPoint(0, dy), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
}

// Ends a drag started by `dragBy` at the same offset, keeping local and global positions `dy`
// below the handle's centre.
void release(QWidget *handle, int dy)
{
    const QPoint local(handle->width() / 2, handle->height() / 2 + dy);
    QMouseEvent up(QEvent::MouseButtonRelease, local, handle->mapToGlobal(QPoint(handle->width() / 2, handle->height() / 2)) + QPoint(0, dy),
                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &up);
}

} // namespace

class TestHistoryScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void historyShowsEmptyStateUntilATopicIsRead();
    void checkShowsProgressAndItsToastOpensTheTopic();
    void searchShowsCountPagesAndClears();
    void longSearchCountLineEndsInEllipsis();
    void shortResultListAsksForTheNextPage();
    void searchWithoutMatchesAndFailedSearch();
    void brokenAnswerInTransit_data();
    void brokenAnswerInTransit();
    void panelCollapsesResizesAndRestores();
    void shellOpensFromPanelAndHistoryAndRemovalReachesBoth();
    void removalTheStoreRefusesIsSaidAndKeepsTheTopic_data();
    void removalTheStoreRefusesIsSaidAndKeepsTheTopic();

private:
    qint64 watch(int index, int behind);
    QString keywordWithHits(int minHits) const;

    // Every store lives under this directory, for the whole run.
    QTemporaryDir _dir;
    DemoBoard _board{7};
    // Bumped in `init` before each test function and handed to `freshStores`, so each test gets a
    // new round number.
    int _round = 0;
    // AppToast's sleeper waits on this gate, so a presented toast stays visible until the gate is
    // opened.
    Gate _toastGate;
};

void TestHistoryScreens::initTestCase()
{
    QVERIFY(_dir.isValid());
    testing_support::redirectUserDirs(_dir);
    // The run stops here unless `listen` returns non-zero; only then is a config built from the
    // board and shared.
    QVERIFY(_board.listen(0) != 0);
    BoardConfig::setShared(testing_support::demoBoardConfig(_board));
    // A zero pause and a 10 ms poll keep the tiles' timed work short enough for the `QTRY_` waits.
    TopicTileState::timing().refreshPause = 0ms;
    TopicTileState::timing().pollInterval = 10ms;
    // Each toast's display wait becomes a wait on `_toastGate`, so a toast can be read and clicked
    // before anything dismisses it.
    AppToast::instance().setSleeper([this](std::chrono::milliseconds) { return _toastGate.wait(); });
}

// Drops the shared database once every test has run.
void TestHistoryScreens::cleanupTestCase() { AppDatabase::setShared(nullptr); }

void TestHistoryScreens::init()
{
    // Bumped first, so the number passed to `freshStores` differs from the one the previous test
    // used.
    ++_round;
    testing_support::freshStores(_dir, _round, _board);
}

void TestHistoryScreens::cleanup()
{
    // Let every queued toast go, so the next test starts with none.
    for (int i = 0; i < 50 && AppToast::instance().isPresenting(); ++i) {
        // Each emit releases the toast being shown, and `processEvents` lets the next queued toast
        // start. The 50-round bound keeps a queue that never empties from hanging the run.
        emit _toastGate.opened();
        QCoreApplication::processEvents();
    }
}

qint64 TestHistoryScreens::watch(int index, int behind)
{
    // `index` picks among the board's new topics.
    const qint64 id = _board.newTopicIds().at(index);
    // Stores the topic as watched with a count `behind` short of the board's total. With a total
    // of 30 and `behind` 4, 26 is stored, so a later check finds 4 new comments.
    api_service::addWatchedTopic(id, _board.topicTitle(id), _board.commentTotal(id) - behind, std::nullopt);
    return id;
}

QString TestHistoryScreens::keywordWithHits(int minHits) const
{
    // Candidates are tried in order; the first one found, case-insensitively, in at least
    // `minHits` board titles is returned. If none qualifies the result is empty, which callers
    // must check.
    for (const QString &k : {QStringLiteral("猫"), QStringLiteral("の"), QStringLiteral("ー")}) {
        int n = 0;
        for (qint64 id : _board.topicIds())
            n += _board.topicTitle(id).contains(k, Qt::CaseInsensitive) ? 1 : 0;
        if (n >= minHits)
            return k;
    }
    return {};
}

void TestHistoryScreens::historyShowsEmptyStateUntilATopicIsRead()
{
    auto *screen = new FavoritesScreen;
    ScreenWindow w(screen);
    QVERIFY(w.kit.ready());
    QTRY_VERIFY(screen->showsEmptyState());
    QVERIFY(visibleButton(screen, QStringLiteral("再読み込み")));
    QStringList texts;
    for (auto *l : screen->findChildren<QLabel *>())
        if (l->isVisible())
            texts << l->text();
    QVERIFY(texts.contains(QStringLiteral("閲覧したトピックはありません")));
    QVERIFY(texts.contains(QStringLiteral("トピックを見るとここに履歴が残ります")));

    // The button runs a check with nothing to ask about.
    clickOn(screen->emptyReloadButton());
    QTRY_VERIFY(!screen->state().isMetaUpdating());
    // With nothing watched, the check sends no metadata request at all.
    QVERIFY(_board.requests(QStringLiteral("/api/topics/meta")).isEmpty());

    const qint64 id = watch(0, 0); // what opening a topic records
    QTRY_COMPARE(screen->tiles().size(), 1);
    QVERIFY(!screen->showsEmptyState());
    QCOMPARE(screen->tiles()[0]->topicId(), id);
    // History tiles show no thumbnail, unlike the search tiles checked later.
    QVERIFY(!screen->tiles()[0]->showsThumbnail());
}

void TestHistoryScreens::checkShowsProgressAndItsToastOpensTheTopic()
{
    // One topic is 4 comments behind, so it gets a "new comments" toast; the other is current and
    // gets none.
    const qint64 grown = watch(0, 4);
    watch(1, 0);
    const int total = _board.commentTotal(grown);
    QList<Opened> opened;
    auto *screen = new FavoritesScreen([&](qint64 id, const QString &t, int c, const QString &p) { opened.append({id, t, c, p}); });
    Gate pause;
    // The check sleeps between topics on `pause`, so progress can be read after each topic before
    // the check moves on.
    screen->state().setSleeper([&pause](std::chrono::milliseconds) { return pause.wait(); });
    ScreenWindow w(screen);
    QVERIFY(w.kit.ready());
    QTRY_COMPARE(screen->tiles().size(), 2);

    clickOn(screen->refreshButton());
    // One sleep reached means the first topic is done and the strip reads 1 of 2.
    QTRY_COMPARE(pause.waiting, 1);
    QCOMPARE(screen->progressText(), QStringLiteral("チェック中: 1 / 2 件"));
    QVERIFY(screen->progressStrip()->isVisible());
    // Tinted blue with blue text, as the clips screen's strip (it was white with black text).
    const QImage strip = screen->progressStrip()->grab().toImage();
    const QColor corner = strip.pixelColor(2, 2);
    QVERIFY2(corner.blue() > corner.red() + 10, qPrintable(corner.name()));
    const auto *stripText = screen->progressStrip()->findChild<QLabel *>();
    QVERIFY(stripText);
    QCOMPARE(stripText->palette().color(stripText->foregroundRole()), Colors::blue());
    QVERIFY(!screen->refreshButton()->isVisible()); // a spinner stands in its place
    // Clicks where the button was. The final request count shows that this click started no second
    // run.
    clickOn(screen->refreshButton()->parentWidget()); // nothing there to start a second run
    emit pause.opened();
    QTRY_COMPARE(pause.waiting, 2);
    QCOMPARE(screen->progressText(), QStringLiteral("チェック中: 2 / 2 件"));

    // The toast text is built from the stored count and the new total: with a total of 30, the
    // message ends in "(26 → 30)".
    const QString message = QStringLiteral("「") + _board.topicTitle(grown) + QStringLiteral("」に新着 (")
        + QString::number(total - 4) + QStringLiteral(" → ") + QString::number(total) + QStringLiteral(")");
    QTRY_COMPARE(visibleToasts(), QStringList{message});
    TopicTile *tile = nullptr;
    for (TopicTile *t : screen->tiles())
        if (t->topicId() == grown)
            tile = t;
    QVERIFY(tile);
    // The count line begins with the new total and a space; a relative time follows it.
    QVERIFY(tile->countLine().startsWith(QStringLiteral("コメント: ") + QString::number(total) + QLatin1Char(' ')));

    // Clicking the toast calls the screen's open callback exactly once, with the topic's id, title
    // and new total.
    clickOn(AppToast::instance().currentToast());
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0].id, grown);
    QCOMPARE(opened[0].title, _board.topicTitle(grown));
    QCOMPARE(opened[0].count, total);

    // The second release lets the check finish.
    emit pause.opened();
    QTRY_VERIFY(!screen->state().isMetaUpdating());
    QVERIFY(!screen->progressStrip()->isVisible());
    QVERIFY(screen->refreshButton()->isVisible());
    // Two metadata requests in all, so the click during the run added none.
    QCOMPARE(_board.requests(QStringLiteral("/api/topics/meta")).size(), 2);
}

void TestHistoryScreens::longSearchCountLineEndsInEllipsis()
{
    auto *screen = new SearchScreen;
    ScreenWindow w(screen);
    QVERIFY(w.kit.ready());
    // Sixty characters with no hits produce a count line wider than the 420-pixel pane.
    const QString keyword(60, QChar(u'ず'));
    screen->field()->setFocus();
    typeText(screen->field(), keyword);
    QTest::keyClick(screen->field(), Qt::Key_Return);
    QTRY_COMPARE(screen->countLineText(), QStringLiteral("「%1」の検索結果: 0件").arg(keyword));
    // Cut where the pane ends, and said so; the pane keeps its width.
    QVERIFY(screen->countLine()->shownText().endsWith(QChar(0x2026)));
    // The elided label ends inside the pane instead of widening it.
    QVERIFY(screen->countLine()->geometry().right() < screen->width());
    QCOMPARE(screen->width(), 420);
}

void TestHistoryScreens::searchShowsCountPagesAndClears()
{
    // At least 41 hits, so more results remain after two pages of 20: the first page shows the
    // spinner and the second page can fill.
    const QString keyword = keywordWithHits(41);
    QVERIFY(!keyword.isEmpty());
    auto *screen = new SearchScreen;
    ScreenWindow w(screen);
    QVERIFY(w.kit.ready());
    QCOMPARE(screen->placeholderText(), QStringLiteral("キーワードを入力して検索"));
    QVERIFY(!screen->clearAction()->isVisible());

    screen->field()->setFocus();
    typeText(screen->field(), keyword);
    QVERIFY(screen->clearAction()->isVisible());
    QTest::keyClick(screen->field(), Qt::Key_Return);
    QTRY_VERIFY(screen->showsResults());
    const int total = screen->state().totalCount();
    QCOMPARE(screen->countLineText(), QStringLiteral("「%1」の検索結果: %2件").arg(keyword).arg(total));
    QTRY_COMPARE(screen->tiles().size(), 20);
    QVERIFY(screen->showsMoreSpinner());
    QVERIFY(screen->tiles()[0]->showsThumbnail());

    QScrollBar *bar = screen->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QTRY_COMPARE(screen->tiles().size(), 40);
    // Exactly one request for page 2, so reaching the bottom fetched it only once.
    QCOMPARE(_board.requests(QStringLiteral("/api/search/") + keyword + QStringLiteral("/2")).size(), 1);

    // A click outside the field takes its focus.
    QTRY_VERIFY(screen->field()->hasFocus());
    clickOn(screen->scrollArea()->viewport());
    QVERIFY(!screen->field()->hasFocus());

    // Clearing empties the field and the count line and brings back the prompt placeholder.
    screen->clearAction()->trigger();
    QVERIFY(screen->field()->text().isEmpty());
    QCOMPARE(screen->placeholderText(), QStringLiteral("キーワードを入力して検索"));
    QVERIFY(screen->countLineText().isEmpty());
}

void TestHistoryScreens::shortResultListAsksForTheNextPage()
{
    const QString keyword = keywordWithHits(41);
    auto *screen = new SearchScreen;
    // Too tall for twenty rows to fill, so further pages must load without any scrolling.
    ScreenWindow w(screen, QSize(420, 2600)); // twenty rows do not fill it
    QVERIFY(w.kit.ready());
    screen->field()->setText(keyword);
    QTest::keyClick(screen->field(), Qt::Key_Return);
    QTRY_VERIFY(screen->tiles().size() >= 40);
    QScrollBar *bar = screen->scrollArea()->verticalScrollBar();
    QCOMPARE(bar->value(), 0); // nobody scrolled
    // Pages come until the list reaches past the end of the view, or the results end.
    QTRY_VERIFY(!screen->state().isLoading()
                && (bar->maximum() > SearchState::loadMoreDistance || !screen->state().hasMore()));
}

void TestHistoryScreens::searchWithoutMatchesAndFailedSearch()
{
    auto *screen = new SearchScreen;
    ScreenWindow w(screen);
    QVERIFY(w.kit.ready());
    QSignalSpy toasts(&AppToast::instance(), &AppToast::toastShown);
    screen->field()->setText(QStringLiteral("zzqq"));
    QTest::keyClick(screen->field(), Qt::Key_Return);
    QTRY_COMPARE(screen->placeholderText(), QStringLiteral("「zzqq」に該当するトピックがありません"));
    QCOMPARE(screen->countLineText(), QStringLiteral("「zzqq」の検索結果: 0件"));

    // Every search now answers 503, and the toast repeats that status.
    _board.failWithStatus(QStringLiteral("/api/search/"), 503);
    screen->field()->setText(QStringLiteral("zzrr"));
    QTest::keyClick(screen->field(), Qt::Key_Return);
    QTRY_COMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), QStringLiteral("検索に失敗しました: API Error: 503"));
    // The failed keyword is what the screen speaks of, not the last one that
    // succeeded: a failure is no empty result.
    QCOMPARE(screen->countLineText(), QString());
    QCOMPARE(screen->placeholderText(), QStringLiteral("「zzrr」を検索できませんでした"));
    // With faults cleared, Return resends the text still in the field, and the same keyword now
    // gets an empty result instead of the failure message.
    _board.clearFaults();
    QTest::keyClick(screen->field(), Qt::Key_Return);
    QTRY_COMPARE(screen->countLineText(), QStringLiteral("「zzrr」の検索結果: 0件"));
    QCOMPARE(screen->placeholderText(), QStringLiteral("「zzrr」に該当するトピックがありません"));
}

// Each row names one fault in the `fault` column.
void TestHistoryScreens::brokenAnswerInTransit_data() { testing_support::addTransportFaultRows(); }

// Answers too slow, cut off or too large, as the reader meets them: 履歴's
// check gives up on each topic quietly and changes nothing it keeps or
// shows; 検索 says it failed and for which keyword, and works again once
// the board does.
void TestHistoryScreens::brokenAnswerInTransit()
{
    QFETCH(QString, fault);
    watch(0, 4); // news the check would announce, had its answer come through
    watch(1, 0);
    auto *history = new FavoritesScreen;
    // A sleeper that returns at once lets the check run straight through both topics.
    history->state().setSleeper([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
    ScreenWindow w(history);
    QVERIFY(w.kit.ready());
    QTRY_COMPARE(history->tiles().size(), 2);
    // Snapshot of the stored watch list, so the check can be shown to change nothing it keeps.
    const QList<Json> watched = api_service::getWatchedTopics();
    QStringList lines;
    // The count, without the relative time after it.
    for (TopicTile *t : history->tiles())
        lines << t->countLine().section(QLatin1Char(' '), 0, 1);
    QSignalSpy toasts(&AppToast::instance(), &AppToast::toastShown);
    {
        // The fault lasts only for this block; the board answers normally once `broken` is
        // destroyed.
        const testing_support::TransportFault broken(_board, QStringLiteral("/api/topics/meta"), fault);
        clickOn(history->refreshButton());
        // Waiting for the check to start first keeps the next wait from passing before any run
        // began.
        QTRY_VERIFY(history->state().isMetaUpdating());
        // The longer timeout allows for faults that stall an answer.
        QTRY_VERIFY_WITH_TIMEOUT(!history->state().isMetaUpdating(), 15000);
    }
    // At least two metadata requests, so the check still went on to the second topic after a
    // broken answer.
    QVERIFY(_board.requests(QStringLiteral("/api/topics/meta")).size() >= 2);
    QVERIFY(toasts.isEmpty()); // no news, and no failure announced per topic
    QVERIFY(!history->progressStrip()->isVisible());
    QVERIFY(history->refreshButton()->isVisible());
    QStringList after;
    for (TopicTile *t : history->tiles())
        after << t->countLine().section(QLatin1Char(' '), 0, 1);
    QCOMPARE(after, lines);
    QCOMPARE(api_service::getWatchedTopics(), watched);
    QCOMPARE(history->tiles().size(), 2);

    auto *search = new SearchScreen;
    ScreenWindow sw(search);
    QVERIFY(sw.kit.ready());
    // Any keyword with one hit is enough: the retry after the fault must then show tiles.
    const QString keyword = keywordWithHits(1);
    {
        const testing_support::TransportFault broken(_board, QStringLiteral("/api/search/"), fault);
        search->field()->setText(keyword);
        QTest::keyClick(search->field(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(toasts.size(), 1, 15000);
    }
    QVERIFY2(toasts[0][0].toString().startsWith(QStringLiteral("検索に失敗しました: ")), qPrintable(toasts[0][0].toString()));
    QCOMPARE(search->placeholderText(), QStringLiteral("「%1」を検索できませんでした").arg(keyword));
    QCOMPARE(search->countLineText(), QString());
    QVERIFY(search->tiles().isEmpty());
    // The fault's scope has ended, so Return repeats the search against a working board.
    QTest::keyClick(search->field(), Qt::Key_Return);
    QTRY_VERIFY(!search->tiles().isEmpty());
    QVERIFY(search->countLineText().startsWith(QStringLiteral("「%1」の検索結果: ").arg(keyword)));
}

void TestHistoryScreens::panelCollapsesResizesAndRestores()
{
    auto *host = new QWidget;
    auto *column = new QVBoxLayout(host);
    auto *panel = new HistoryPanel;
    column->addWidget(panel);
    // The stretch takes the spare space, so the panel's height is its own.
    column->addStretch(1);
    ScreenWindow w(host, QSize(700, 900));
    QVERIFY(w.kit.ready());
    QTRY_VERIFY(!panel->state().isLoading());
    QVERIFY(!panel->isVisible()); // an empty history takes no space
    // Passes whether the panel is hidden or merely zero high.
    QCOMPARE(panel->height() * int(panel->isVisible()), 0);

    watch(0, 0);
    QTRY_VERIFY(panel->isVisible());
    QTRY_COMPARE(panel->tiles().size(), 1);
    QVERIFY(panel->tiles()[0]->removeButton()->isVisible()); // shown even for a topic never read here
    // An expanded panel opens 200 high when no height has been stored.
    QCOMPARE(panel->expandedBlock()->height(), 200);

    // Each drag starts a new press and moves far past either end, so the expected values are the
    // limits the height stops at: 80 going up, 500 going down.
    dragBy(panel->dragHandle(), -300);
    QCOMPARE(panel->state().panelHeight(), 80.0);
    dragBy(panel->dragHandle(), 900);
    QCOMPARE(panel->state().panelHeight(), 500.0);
    // Nothing is stored while the drag is open; only the release writes the height.
    QVERIFY(!Preferences::shared().contains(PrefKeys::historyPanelHeight));
    release(panel->dragHandle(), 900);
    QCOMPARE(Preferences::shared().getReal(PrefKeys::historyPanelHeight), std::optional<double>(500.0));
    // The expanded block takes the new height asynchronously, hence the retrying compare.
    QTRY_COMPARE(panel->expandedBlock()->height(), 500);

    clickOn(panel->collapseButton());
    QTRY_VERIFY(panel->collapsedBar()->isVisible());
    QVERIFY(!panel->expandedBlock()->isVisible());
    QCOMPARE(panel->collapsedBar()->height(), HistoryPanel::collapsedHeight);
    // Collapsing is stored too, so a later panel can start collapsed.
    QCOMPARE(Preferences::shared().getBool(PrefKeys::historyPanelCollapsed), std::optional<bool>(true));

    // Next start: collapsed, and the height kept for when it opens.
    auto *next = new HistoryPanel;
    // A second panel added after the preferences were written stands in for the next start: it
    // must come up collapsed and open at the stored 500.
    column->addWidget(next);
    QTRY_VERIFY(next->isVisible());
    QVERIFY(next->collapsedBar()->isVisible());
    clickOn(next->collapsedBar());
    QTRY_VERIFY(next->expandedBlock()->isVisible());
    QCOMPARE(next->expandedBlock()->height(), 500);
}

void TestHistoryScreens::shellOpensFromPanelAndHistoryAndRemovalReachesBoth()
{
    const qint64 a = watch(0, 0);
    const qint64 b = watch(1, 0);
    DesktopWindow window;
    // The shell is built over the app's sections, which are then looked up by name.
    auto *shell = new MacShell(buildAppTabs());
    window.installRoot(shell);
    window.resize(1200, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *history = qobject_cast<FavoritesScreen *>(shell->sectionScreen(QStringLiteral("tab_favorites")));
    QVERIFY(history);
    QVERIFY(qobject_cast<SearchScreen *>(shell->sectionScreen(QStringLiteral("tab_search"))));
    HistoryPanel *panel = shell->historyPanel();
    QTRY_COMPARE(panel->tiles().size(), 2);
    QTRY_COMPARE(history->tiles().size(), 2);

    TopicTile *panelTileA = nullptr;
    for (TopicTile *t : panel->tiles())
        if (t->topicId() == a)
            panelTileA = t;
    // Removing from the panel must empty that topic from the 履歴 screen too, leaving only `b`.
    clickOn(panelTileA->removeButton());
    QTRY_COMPARE(panel->tiles().size(), 1);
    QTRY_COMPARE(history->tiles().size(), 1);
    QCOMPARE(history->tiles()[0]->topicId(), b);

    // Clicking the remaining panel tile opens one tab, for `b`.
    clickOn(panel->tiles()[0]);
    QTRY_COMPARE(shell->tabsController().count(), 1);
    QCOMPARE(shell->tabsController().tabs()[0].topicId, b);

    shell->selectSection(QStringLiteral("tab_favorites"));
    TopicTile *historyTile = history->tiles()[0];
    // A middle press on a topic that already has a tab leaves the tab count at one.
    QTest::mousePress(historyTile, Qt::MiddleButton, Qt::NoModifier, historyTile->rect().center());
    QCOMPARE(shell->tabsController().count(), 1); // already open: its tab is focused
}

void TestHistoryScreens::removalTheStoreRefusesIsSaidAndKeepsTheTopic_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<testing_support::Refusal>("refusal");
    // Four rows: each of the two places with each of the two refusals.
    for (const char *where : {"履歴", "history panel"}) {
        QTest::addRow("%s, read-only", where) << QString::fromUtf8(where) << testing_support::Refusal::readOnly;
        QTest::addRow("%s, locked", where) << QString::fromUtf8(where) << testing_support::Refusal::locked;
    }
}

// Removing a topic from 履歴 or the history panel while the store refuses
// writes (read-only, held by another writer) says 保存に失敗しました and
// keeps the topic where it was, in the list and in the store.
void TestHistoryScreens::removalTheStoreRefusesIsSaidAndKeepsTheTopic()
{
    QFETCH(QString, where);
    QFETCH(testing_support::Refusal, refusal);
    const qint64 id = watch(0, 0);
    // Stored comments: a topic read here shows its remove button everywhere.
    testing_support::waitFor(api_service::fetchCommentsWithPagination(id));
    auto *host = new QWidget;
    auto *column = new QVBoxLayout(host);
    // Captureless lambdas convert to a plain function pointer, so the row picks where tiles are
    // read from and the rest of the test is the same for both places.
    QList<TopicTile *> (*tilesOf)(QWidget *) = nullptr;
    if (where == QLatin1String("履歴")) {
        column->addWidget(new FavoritesScreen);
        tilesOf = [](QWidget *h) { return h->findChild<FavoritesScreen *>()->tiles(); };
    } else {
        column->addWidget(new HistoryPanel);
        column->addStretch(1);
        tilesOf = [](QWidget *h) { return h->findChild<HistoryPanel *>()->tiles(); };
    }
    ScreenWindow w(host, QSize(700, 900));
    QVERIFY(w.kit.ready());
    QTRY_COMPARE(tilesOf(host).size(), 1);
    QTRY_VERIFY(tilesOf(host)[0]->removeButton()->isVisible());
    QSignalSpy toasts(&AppToast::instance(), &AppToast::toastShown);
    {
        testing_support::StoreRefusal refused(refusal);
        // The refusal must hold before the click, or the removal could succeed and the test would
        // prove nothing.
        QVERIFY(refused.holds());
        clickOn(tilesOf(host)[0]->removeButton());
        // The toast is awaited inside the scope, so the removal's write is tried while the store
        // still refuses it.
        QTRY_COMPARE(toasts.size(), 1);
    }
    QCOMPARE(toasts.first().first().toString(), QStringLiteral("保存に失敗しました"));
    QCOMPARE(tilesOf(host).size(), 1);
    // The refused removal leaves the topic in the store as well as in the list.
    QCOMPARE(api_service::getWatchedTopicIds(), QList<qint64>{id});
}

QTEST_MAIN(TestHistoryScreens)
#include "test_historyscreens.moc"
