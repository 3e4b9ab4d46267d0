// The 新着/人気 list screen and its tiles, offscreen, against the in-process
// demo board on loopback with the database, file cache and preferences in a
// temporary directory.
#include "waitfor.h"
#include "storedcomment.h"
#include "transportfaults.h"
#include "board/apiservice.h"
#include "board/appconfig.h"
#include "board/boardconfig.h"
#include "board/imageloader.h"
#include "core/weburl.h"
#include "core/json.h"
#include "logic/topicliststate.h"
#include "logic/topictilestate.h"
#include "storage/appdatabase.h"
#include "storage/cacheservice.h"
#include "storage/preferences.h"
#include "storage/settingsservice.h"
#include "storage/storageapi.h"
#include "ui/kit/appspinner.h"
#include "ui/kit/apptoast.h"
#include "ui/kit/navigationstack.h"
#include "ui/lists/topiclistscreen.h"
#include "ui/lists/topictile.h"
#include "demoboard.h"
#include "demoenv.h"

#include <QScrollArea>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QBuffer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Rewrites every single quote as a double quote, so the JSON in these tests can be written inside
// C string literals without escapes; an apostrophe inside a title would be turned into a quote
// too, so test texts must not contain one.
Json parsed(const char *text) { return json::parse(QByteArray(text).replace('\'', '"')); }

// A window whose root page is the screen, so toasts have somewhere to go.
struct ListWindow {
    // The window owns the layout and the navigation stack; the screen is handed to the stack as
    // its root page, which gives toasts a page to appear on.
    QWidget window;
    NavigationStack *stack = nullptr;
    TopicListScreen *screen = nullptr;

    // An empty TopicOpenAction means no action for that gesture; the window is shown at 420×700,
    // so tile widths and list height in the tests follow from that size.
    explicit ListWindow(const QString &kind, TopicOpenAction onTap = {}, TopicOpenAction onNewTab = {})
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new NavigationStack(&window);
        layout->addWidget(stack);
        screen = new TopicListScreen(kind, std::move(onTap), std::move(onNewTab));
        stack->setRootPage(screen);
        window.resize(420, 700);
        window.show();
    }
};

// Runs of rows with ink in a row's text column (between the thumbnail and
// the remove button, above the hairline): one per line of text shown.
int inkBands(TopicTile *tile)
{
    // The text column starts 40 pixels past the thumbnail and ends 50 pixels short of the right
    // edge, which leaves out the remove button; the colour at row 2 of that column is taken as the
    // paper.
    const QImage image = tile->grab().toImage();
    const int left = TopicTile::thumbSize + 40;
    const int right = image.width() - 50;
    const QColor paper = image.pixelColor(left, 2);
    int bands = 0;
    bool inBand = false;
    // The last three pixel rows are skipped so the hairline at the bottom is not counted as a line
    // of text.
    for (int y = 0; y < image.height() - 3; ++y) {
        bool ink = false;
        for (int x = left; x < right && !ink; ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts as ink when its red, green and blue differences from the paper add up
            // to more than 120; for example, black text on white gives 255+255+255 = 765, while
            // faint anti-aliased edges stay below the threshold.
            ink = std::abs(c.red() - paper.red()) + std::abs(c.green() - paper.green())
                      + std::abs(c.blue() - paper.blue())
                  > 120;
        }
        // A band is counted only on a change from a row without ink to a row with ink, so a line
        // of glyphs several pixels tall counts once.
        if (ink && !inBand)
            ++bands;
        inBand = ink;
    }
    return bands;
}

// Records one call of an open action; count starts at -1 so that a call that never filled it is
// easy to tell apart from a real zero.
struct Opened {
    QString how;
    qint64 id = 0;
    QString title;
    int count = -1;
    QString posted;
};

// Clicks at the tile's centre; the middle button is sent as a press alone, with no release, while
// other buttons get a full press and release.
void clickTile(TopicTile *tile, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    const QPoint at(tile->width() / 2, tile->height() / 2);
    if (button == Qt::MiddleButton)
        QTest::mousePress(tile, button, modifiers, at);
    else
        QTest::mouseClick(tile, button, modifiers, at);
}

} // namespace

class TestLists : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void showsCachedListWithoutRequest();
    void fetchesAndCachesWhenNothingCached_data();
    void fetchesAndCachesWhenNothingCached();
    void serverDownFallsBackToCache_data();
    void serverDownFallsBackToCache();
    void brokenAnswerInTransitKeepsTheListAndTheCache_data();
    void brokenAnswerInTransitKeepsTheListAndTheCache();
    void twoQuickRefreshesSendOneRequest();
    void pullingPastTheTopRefreshes();
    void scrollToTopButtonReturnsToStart();

    void tileClicks_data();
    void tileClicks();
    void removeButtonForgetsStoredComments();
    void rowUpdateAfterReturn();
    void tileFollowsSettingsFontSize();
    void rowsTakeTheHeightOfTheirTextAtTheListsWidth();

    void imageLoaderSendsRefererAndDecodesAtWidth();
    void imageLoaderRefusesOtherSchemes_data();
    void imageLoaderRefusesOtherSchemes();

private:
    // Writes a list straight into the file cache under the screen's key, so the screen finds it
    // when it is built.
    void cacheList(const QString &key, const char *list) { CacheService::saveList(key, parsed(list)); }
    // The screen counts as settled only when it is neither loading for the first time nor fetching
    // a refresh.
    static bool settled(TopicListScreen *s) { return !s->state().isLoading() && !s->state().isFetching(); }

    // Holds the config, data and cache homes and each round's database and image folders for the
    // whole run.
    QTemporaryDir _dir;
    DemoBoard _board{3};
    // Incremented before each test so every test gets its own database file (db<round>.sqlite) and
    // image folder.
    int _round = 0;
};

void TestLists::initTestCase()
{
    QVERIFY(_dir.isValid());
    // The XDG homes must point into the temporary directory before any store or preferences file
    // is opened, so the run never touches the user's real files.
    qputenv("XDG_CONFIG_HOME", _dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", _dir.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", _dir.filePath(QStringLiteral("cache")).toUtf8());
    // Port 0 lets the system choose a free loopback port; a return of 0 means the board failed to
    // listen.
    QVERIFY(_board.listen(0) != 0);
    BoardConfig::setShared(testing_support::demoBoardConfig(_board));
    // With no refresh pause and a 10 ms poll, a tile notices stored comments within a few
    // event-loop turns, which keeps the QTRY waits short.
    TopicTileState::timing().refreshPause = 0ms;
    TopicTileState::timing().pollInterval = 10ms;
    // Toasts come and go at once; tests watch the toastShown signal.
    AppToast::instance().setSleeper([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
}

void TestLists::cleanupTestCase()
{
    // Drops the shared database before the temporary directory that holds its file is removed.
    AppDatabase::setShared(nullptr);
}

void TestLists::init()
{
    ++_round;
    // Each test starts from new, empty stores tied to this round's number.
    testing_support::freshStores(_dir, _round, _board);
}

void TestLists::cleanup()
{
    // Faults and delays set by one test must not carry over to the next test's requests.
    _board.clearFaults();
    // tileClicks raises the poll attempts so its spinner stays up; this puts the count back to 20
    // for later tests.
    TopicTileState::timing().pollAttempts = 20;
}

void TestLists::showsCachedListWithoutRequest()
{
    // The first entry's comment count is a string and its thumb is null, the second entry is not a
    // map, and the third has empty strings, which exercises how the list is read.
    cacheList(QStringLiteral("topics_new"),
              "[{'id':1,'title':'キャッシュの話題','comments':'57','posted_at':'2024/05/01 12:34:56','thumb':null},"
              " 'not a topic',"
              " {'id':2,'title':'二つ目','comments':3,'posted_at':'','thumb':''}]");
    ListWindow w(QStringLiteral("new"));
    TopicListScreen *s = w.screen;
    QVERIFY(!s->showsLoadingSpinner());
    QCOMPARE(s->tiles().size(), 2); // the entry that is no map is skipped
    QCOMPARE(s->tiles()[0]->titleText(), QStringLiteral("キャッシュの話題"));
    // The string count '57' is shown as a number, and the posting time 2024/05/01 12:34:56 is cut
    // to minutes, giving 12:34.
    QCOMPARE(s->tiles()[0]->countLine(), QStringLiteral("コメント: 57 2024/05/01 12:34"));
    QTRY_VERIFY(settled(s));
    QVERIFY(testing_support::boardRoundTrip(_board)); // a request, had one been sent, has arrived by now
    QCOMPARE(_board.requests(QStringLiteral("/api/")).size(), 0);
}

void TestLists::fetchesAndCachesWhenNothingCached_data()
{
    // scrollTop says whether the screen of that kind has a ↑ button at all.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("scrollTop");
    QTest::newRow("new") << QStringLiteral("new") << QStringLiteral("/api/topics/new") << QStringLiteral("topics_new") << true;
    QTest::newRow("popular") << QStringLiteral("popular") << QStringLiteral("/api/topics/popular")
                             << QStringLiteral("topics_popular") << false;
    // Any kind other than "new" is served from the popular endpoint and cached under the popular
    // key.
    QTest::newRow("unknown kind is popular") << QStringLiteral("hot") << QStringLiteral("/api/topics/popular")
                                             << QStringLiteral("topics_popular") << false;
}

// The shadow margin of the ↑ button's circle.
constexpr int scrollTopShadow = 7;

// With nothing cached, the first load shows the spinner, sends exactly one request, and writes the
// answer to the cache.
void TestLists::fetchesAndCachesWhenNothingCached()
{
    QFETCH(QString, kind);
    QFETCH(QString, path);
    QFETCH(QString, key);
    QFETCH(bool, scrollTop);
    ListWindow w(kind);
    TopicListScreen *s = w.screen;
    QVERIFY(s->showsLoadingSpinner());
    // Converting the button pointer to bool checks that the button exists only on the "new"
    // screen.
    QCOMPARE(bool(s->scrollToTopButton()), scrollTop);
    if (scrollTop)
        QVERIFY(!s->scrollToTopButton()->isVisible()); // the first load's spinner stands alone
    QTRY_VERIFY(settled(s));
    QVERIFY(!s->showsLoadingSpinner());
    if (scrollTop) {
        QVERIFY(s->scrollToTopButton()->isVisible());
        // Clear of the rows' count lines (at their left), and the last row
        // scrolls clear of it.
        QWidget *button = s->scrollToTopButton();
        const QRect at(button->mapTo(s, QPoint(0, 0)), button->size());
        // The button's left edge must lie in the right half of the screen so it does not cover the
        // count lines at the rows' left.
        QVERIFY2(at.left() > s->width() / 2, qPrintable(QStringLiteral("button at x %1 of %2").arg(at.left()).arg(s->width())));
    }
    const auto sent = _board.requests(QStringLiteral("/api/"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].path, path);
    const Json cached = CacheService::loadList(key);
    QVERIFY(cached.size() > 0);
    // The rows are built a batch per turn; the load ends before the last batch.
    QTRY_COMPARE(qsizetype(s->tiles().size()), qsizetype(cached.size()));
    QCOMPARE(s->tiles()[0]->topicId(), cached[0].at("id").get<qint64>());
    QVERIFY(s->refreshButton()->isVisible());
    if (scrollTop) {
        // The last row scrolls clear of the ↑ button once the list has its
        // height (the rows take their stored state together at the end).
        QWidget *button = s->scrollToTopButton();
        const QRect at(button->mapTo(s, QPoint(0, 0)), button->size());
        QScrollBar *bar = s->findChild<QScrollArea *>()->verticalScrollBar();
        TopicTile *last = s->tiles().constLast();
        // The lambda is called anew on each QTRY retry: it scrolls to the current maximum again,
        // because the maximum grows while rows take their final heights, then checks that the last
        // row's bottom ends above the button's top, allowing for the shadow margin.
        QTRY_VERIFY([&] {
            bar->setValue(bar->maximum());
            return last->mapTo(s, QPoint(0, last->height())).y() <= at.top() + scrollTopShadow;
        }());
    }
}

void TestLists::serverDownFallsBackToCache_data()
{
    QTest::addColumn<QByteArray>("cache");
    // listFirst builds the window and lets a successful fetch finish before the board is made to
    // fail.
    QTest::addColumn<bool>("listFirst");  // a fetched list is on screen before the failure
    QTest::addColumn<QList<qint64>>("shown");
    QTest::addColumn<bool>("storeLocked"); // another program holds the database's write lock meanwhile
    QTest::newRow("empty cache") << QByteArray() << false << QList<qint64>() << false;
    QTest::newRow("cached list") << QByteArray("[{'id':5,'title':'古い一覧'},{'id':6,'title':'古い二つ目'}]") << false
                                 << QList<qint64>{5, 6} << false;
    QTest::newRow("list on screen stays") << QByteArray() << true << QList<qint64>() << false;
    // Another program writes to the store meanwhile: the tiles still re-read it (the store logs
    // ahead, so a writer never holds up a reader) and the failure is still told.
    QTest::newRow("store being written") << QByteArray() << true << QList<qint64>() << true;
}

void TestLists::serverDownFallsBackToCache()
{
    QFETCH(QByteArray, cache);
    QFETCH(bool, listFirst);
    QFETCH(QList<qint64>, shown);
    QFETCH(bool, storeLocked);
    QSignalSpy toasts(&AppToast::instance(), &AppToast::toastShown);
    const QString locker = QStringLiteral("another program");

    // In the second branch the window is created only after the cache and the fault are set up, so
    // the very first load sees both.
    std::unique_ptr<ListWindow> w;
    if (listFirst) {
        w = std::make_unique<ListWindow>(QStringLiteral("new"));
        QTRY_VERIFY(settled(w->screen));
        // The rows are built a batch per turn; a row built while the store is
        // held would wait out the store's busy time.
        QTRY_COMPARE(qsizetype(w->screen->tiles().size()), qsizetype(w->screen->state().topics().size()));
        for (TopicTile *t : w->screen->tiles())
            shown.append(t->topicId());
        // An older list in the cache must not replace the one on screen.
        cacheList(QStringLiteral("topics_new"), "[{'id':99,'title':'もっと古い'}]");
        _board.failWithStatus(QStringLiteral("/api/topics"), 500);
        if (storeLocked) {
            // A second, separately named connection opens the same database file; BEGIN IMMEDIATE
            // takes the write lock and the CREATE TABLE leaves a write pending while the reload
            // runs.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), locker);
            other.setDatabaseName(_dir.filePath(QStringLiteral("db%1.sqlite").arg(_round)));
            QVERIFY(other.open());
            QSqlQuery q(other);
            for (const char *sql : {"BEGIN IMMEDIATE", "CREATE TABLE held (x)"})
                QVERIFY2(q.exec(QString::fromLatin1(sql)), qPrintable(q.lastError().text()));
        }
        // The reload is awaited while the lock is held, so the tiles re-read the store during the
        // other program's write.
        testing_support::waitFor(w->screen->reload());
        if (storeLocked) {
            // The transaction is rolled back and the connection closed before removeDatabase,
            // which releases the named connection for the next row.
            QSqlDatabase::database(locker).rollback();
            QSqlDatabase::database(locker).close();
            QSqlDatabase::removeDatabase(locker);
        }
    } else {
        if (!cache.isEmpty())
            cacheList(QStringLiteral("topics_new"), cache.constData());
        _board.failWithStatus(QStringLiteral("/api/topics"), 500);
        w = std::make_unique<ListWindow>(QStringLiteral("new"));
        QTRY_VERIFY(settled(w->screen));
        if (!cache.isEmpty()) {
            // With a cached list the first load sends no request, so the reload below is what
            // makes the failing request.
            QCOMPARE(_board.requests(QStringLiteral("/api/")).size(), 0); // the cache was enough
            testing_support::waitFor(w->screen->reload());
        }
    }
    TopicListScreen *s = w->screen;
    QList<qint64> ids;
    for (TopicTile *t : s->tiles())
        ids.append(t->topicId());
    // In the "empty cache" row the expected list is empty: the screen ends with no rows and no
    // spinner.
    QCOMPARE(ids, shown);
    QVERIFY(!s->showsLoadingSpinner()); // an empty list, not a spinner
    QVERIFY(!s->state().isFetching());
    QTRY_VERIFY(toasts.size() >= 1);
    // The last toast shown must be the failure message saying the cache is used.
    QCOMPARE(toasts.last().at(0).toString(), QStringLiteral("データの更新に失敗しました（キャッシュを使用）"));
}

// The rows come from the shared transport-fault helper and give this test its fault column.
void TestLists::brokenAnswerInTransitKeepsTheListAndTheCache_data() { testing_support::addTransportFaultRows(); }

// A refresh whose answer is too slow, cut off or too large: the rows shown
// stay, the reader is told the cached list is used, and the cached list is
// the one from before.
void TestLists::brokenAnswerInTransitKeepsTheListAndTheCache()
{
    QFETCH(QString, fault);
    QSignalSpy toasts(&AppToast::instance(), &AppToast::toastShown);
    ListWindow w(QStringLiteral("new"));
    TopicListScreen *s = w.screen;
    QTRY_VERIFY(settled(s));
    QTRY_COMPARE(qsizetype(s->tiles().size()), qsizetype(s->state().topics().size()));
    QList<qint64> shown;
    for (TopicTile *t : s->tiles())
        shown.append(t->topicId());
    QVERIFY(!shown.isEmpty());
    const Json cached = CacheService::loadList(QStringLiteral("topics_new"));
    {
        // The fault lives in its own block, so its lifetime ends before the checks below run.
        const testing_support::TransportFault broken(_board, QStringLiteral("/api/topics/new"), fault);
        QTest::mouseClick(s->refreshButton(), Qt::LeftButton);
        QVERIFY(s->state().isFetching());
        // The long timeout gives room for the slow-answer fault to run out.
        QTRY_VERIFY_WITH_TIMEOUT(!s->state().isFetching(), 10000);
    }
    QList<qint64> ids;
    for (TopicTile *t : s->tiles())
        ids.append(t->topicId());
    QCOMPARE(ids, shown);
    QVERIFY(s->refreshButton()->isVisible());
    QTRY_VERIFY(!toasts.isEmpty());
    QCOMPARE(toasts.last().at(0).toString(), QStringLiteral("データの更新に失敗しました（キャッシュを使用）"));
    // The cached list must be exactly the one read before the broken refresh.
    QCOMPARE(CacheService::loadList(QStringLiteral("topics_new")), cached);
}

void TestLists::twoQuickRefreshesSendOneRequest()
{
    cacheList(QStringLiteral("topics_popular"), "[{'id':7,'title':'人気の話題','comments':1}]");
    ListWindow w(QStringLiteral("popular"));
    TopicListScreen *s = w.screen;
    QTRY_VERIFY(settled(s));
    // The 150 ms delay keeps the first refresh in flight while the second call arrives.
    _board.delayResponses(QStringLiteral("/api/topics"), 150);
    QTest::mouseClick(s->refreshButton(), Qt::LeftButton);
    QVERIFY(s->state().isFetching());
    QVERIFY(!s->refreshButton()->isVisible()); // the spinner stands in its place
    // A refresh requested while one is already fetching must not start a second request, so the
    // board counts one request.
    s->refresh();
    QTRY_VERIFY(!s->state().isFetching());
    QVERIFY(s->refreshButton()->isVisible());
    QCOMPARE(_board.requests(QStringLiteral("/api/topics/popular")).size(), 1);
    QVERIFY(s->tiles().size() > 1);
    // The refresh rewrote the cached list.
    QCOMPARE(qsizetype(CacheService::loadList(QStringLiteral("topics_popular")).size()), qsizetype(s->tiles().size()));
}

void TestLists::pullingPastTheTopRefreshes()
{
    // A single cached row keeps the list at its top, where upward wheel turns count as a pull.
    cacheList(QStringLiteral("topics_new"), "[{'id':8,'title':'一つだけ'}]");
    ListWindow w(QStringLiteral("new"));
    TopicListScreen *s = w.screen;
    QTRY_VERIFY(settled(s));
    QWidget *viewport = s->scrollArea()->viewport();
    const QPointF at(20, 20);
    auto wheel = [&](int dy) {
        // A positive y angle delta of 120 is one notch scrolled up; the pixel delta is left empty.
        QWheelEvent e(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &e);
    };
    // After the reset, two upward notches do not yet refresh and the third one does, so the
    // threshold is three notches in a row.
    wheel(-120); // scrolling down at the top is no pull and restarts the count
    wheel(120);
    wheel(120);
    QVERIFY(!s->state().isFetching());
    wheel(120);
    QVERIFY(s->state().isFetching());
    QTRY_VERIFY(!s->state().isFetching());
    QCOMPARE(_board.requests(QStringLiteral("/api/topics/new")).size(), 1);
}

void TestLists::scrollToTopButtonReturnsToStart()
{
    ListWindow w(QStringLiteral("new"));
    // Waiting for the window to be exposed gives the scroll area its real geometry before the
    // scroll bar range is read.
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QTRY_VERIFY(settled(w.screen));
    QScrollBar *bar = w.screen->scrollArea()->verticalScrollBar();
    // The list fetched from the board must be taller than the window for the scroll bar to have
    // any range.
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    QToolButton *button = w.screen->scrollToTopButton();
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE(bar->value(), bar->minimum());
}

void TestLists::tileClicks_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("withNewTab");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("spinner");
    const int left = Qt::LeftButton, middle = Qt::MiddleButton;
    QTest::newRow("plain click opens") << left << int(Qt::NoModifier) << true << QStringLiteral("tap") << true;
    // Qt reports the Command key on macOS as ControlModifier and the Control key as MetaModifier,
    // so both rows expect a new tab.
    QTest::newRow("Command click opens a tab") << left << int(Qt::ControlModifier) << true << QStringLiteral("tab") << true;
    QTest::newRow("Control key on macOS") << left << int(Qt::MetaModifier) << true << QStringLiteral("tab") << true;
    QTest::newRow("modifier without new-tab action") << left << int(Qt::ControlModifier) << false << QStringLiteral("tap") << true;
    // A middle click opens a tab without showing the tile's opening spinner; with no new-tab
    // action it does nothing.
    QTest::newRow("middle click opens a tab") << middle << int(Qt::NoModifier) << true << QStringLiteral("tab") << false;
    QTest::newRow("middle click without action") << middle << int(Qt::NoModifier) << false << QString() << false;
}

void TestLists::tileClicks()
{
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(bool, withNewTab);
    QFETCH(QString, expected);
    QFETCH(bool, spinner);
    cacheList(QStringLiteral("topics_new"),
              "[{'id':21,'title':'開く話題','comments':'12','posted_at':'2024/05/01 12:34:56','thumb':null}]");
    QList<Opened> opened;
    // Returns a fresh open action that appends what it was given, tagged with how the tile was
    // opened.
    auto record = [&opened](const QString &how) {
        return [&opened, how](qint64 id, const QString &title, int count, const QString &posted) {
            opened.append({how, id, title, count, posted});
        };
    };
    ListWindow w(QStringLiteral("new"), record(QStringLiteral("tap")),
                 withNewTab ? record(QStringLiteral("tab")) : TopicOpenAction());
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    // So many poll attempts keep the spinner visible until the topic's comments are stored below.
    TopicTileState::timing().pollAttempts = 100000; // the spinner stays for the check below
    TopicTile *tile = w.screen->tiles().value(0);
    QVERIFY(tile);
    clickTile(tile, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers));
    if (expected.isEmpty()) {
        QVERIFY(opened.isEmpty());
    } else {
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].how, expected);
        QCOMPARE(opened[0].id, qint64(21));
        QCOMPARE(opened[0].title, QStringLiteral("開く話題"));
        QCOMPARE(opened[0].count, 12);
        // The count string '12' reaches the action as 12, and the posting time is cut to minutes,
        // as on the count line.
        QCOMPARE(opened[0].posted, QStringLiteral("2024/05/01 12:34"));
    }
    QCOMPARE(tile->openingSpinner()->isVisible(), spinner);
    if (spinner) {
        // Once a comment for topic 21 is stored, the tile's polling finds it, hides the spinner
        // and marks the tile as cached.
        testing_support::storePlainComment(21); // the opened topic's comments arrive
        QTRY_VERIFY(!tile->openingSpinner()->isVisible());
        QTRY_VERIFY(tile->state().isCached());
    }
}

void TestLists::removeButtonForgetsStoredComments()
{
    // Topic 31 is watched, has a stored comment and a saved scroll position, so its row is the one
    // shown as read; topic 32 has nothing stored.
    api_service::addWatchedTopic(31, QStringLiteral("読んだ話題"), 120, QStringLiteral("5分前"));
    testing_support::storePlainComment(31);
    CacheService::getPrefs().setInt(PrefKeys::scroll(31), 30);
    cacheList(QStringLiteral("topics_new"), "[{'id':31,'title':'読んだ話題','comments':120,'posted_at':'2099/01/01 00:00'},"
                                            " {'id':32,'title':'未読の話題','comments':5}]");
    ListWindow w(QStringLiteral("new"));
    TopicListScreen *s = w.screen;
    QTRY_VERIFY(s->tiles().value(0) && s->tiles()[0]->state().isCached());
    TopicTile *read = s->tiles()[0];
    TopicTile *unread = s->tiles()[1];
    // The stored posting time wins over the list's.
    QCOMPARE(read->countLine(), QStringLiteral("コメント: 36/120 5分前"));
    QVERIFY(read->titleIsBold());
    QVERIFY(read->removeButton()->isVisible());
    QTRY_VERIFY(!unread->state().isCached());
    QVERIFY(!unread->removeButton()->isVisible());
    QVERIFY(!unread->titleIsBold());

    // Removing forgets the stored comments and the watched entry but keeps the row in the list.
    QTest::mouseClick(read->removeButton(), Qt::LeftButton);
    QTRY_VERIFY(!read->state().isCached());
    QVERIFY(!api_service::hasCachedCommentsInDb(31));
    QVERIFY(!api_service::getWatchedTopicIds().contains(31));
    QTRY_VERIFY(!read->removeButton()->isVisible());
    QCOMPARE(s->tiles().size(), 2); // the row stays
}

void TestLists::rowUpdateAfterReturn()
{
    // The database row for 41 has 80 comments and a new posting time but no thumbnail.
    TopicsCompanion row;
    row.id = 41;
    row.title = QStringLiteral("更新された");
    row.commentCount = 80;
    row.postedAt = QStringLiteral("2024/06/01 10:00");
    row.fetchedAt = QDateTime::currentDateTime();
    AppDatabase::shared().upsertTopics({row}); // no thumbnail stored
    cacheList(QStringLiteral("topics_new"), "[{'id':40,'title':'前'},"
                                            " {'id':41,'title':'対象','comments':3,'posted_at':'x','thumb':'http://t/1.jpg'}]");
    ListWindow w(QStringLiteral("new"));
    TopicListState &state = w.screen->state();
    QTRY_VERIFY(settled(w.screen));
    // topics() holds pointers, so each entry is dereferenced to a copy of its Json.
    auto entry = [&](int i) { return *state.topics().at(i); };

    // Index 0 holds topic 40, so the update must find 41 by its id; the comments and time come
    // from the database, while the list's thumbnail stays because none was stored.
    testing_support::waitFor(state.updateTopicInList(0, 41)); // a stale index: found by id
    QCOMPARE(entry(1).at("comments").get<int>(), 80);
    QCOMPARE(entry(1).at("posted_at").get<std::string>(), std::string("2024/06/01 10:00"));
    QCOMPARE(entry(1).at("thumb").get<std::string>(), std::string("http://t/1.jpg"));
    QCOMPARE(entry(0).at("title").get<std::string>(), std::string("前"));

    const auto before = state.topics();
    // Id 777 is not in the list, so the entries stay as they were.
    testing_support::waitFor(state.updateTopicInList(1, 777)); // not in the list: nothing changes
    QCOMPARE(state.topics(), before);
    // The cache file keeps what the board sent.
    QCOMPARE(CacheService::loadList(QStringLiteral("topics_new"))[1].at("comments").get<int>(), 3);
}

void TestLists::tileFollowsSettingsFontSize()
{
    cacheList(QStringLiteral("topics_new"), "[{'id':51,'title':'文字の大きさ'}]");
    ListWindow w(QStringLiteral("new"));
    TopicTile *tile = w.screen->tiles().value(0);
    QVERIFY(tile);
    SettingsService::instance().setFontSize(14);
    // Heights are compared at one fixed width of 400, so only the font size differs between the
    // two readings.
    const int small = tile->heightForWidth(400);
    SettingsService::instance().setFontSize(40);
    QVERIFY(tile->heightForWidth(400) > small);
}

void TestLists::rowsTakeTheHeightOfTheirTextAtTheListsWidth()
{
    // A title that wraps at the list's width, beside one that fits a line.
    cacheList(QStringLiteral("topics_new"),
              "[{'id':61,'title':'短い'},"
              "{'id':62,'title':'とても長いタイトルが一覧の幅では一行に収まらずに折り返して二行三行と続いていくときの行の高さ'}]");
    ListWindow w(QStringLiteral("new"));
    QTRY_COMPARE(w.screen->tiles().size(), 2);
    const QList<TopicTile *> tiles = w.screen->tiles();
    QTRY_VERIFY(tiles[0]->isVisible() && tiles[1]->isVisible());
    for (TopicTile *tile : tiles) {
        // The tile is narrower than the window because the vertical scroll bar takes part of the
        // width.
        QVERIFY(tile->width() < w.window.width()); // the scroll bar takes its share
        // Each row's height must equal heightForWidth at its actual width, and sizeHint must agree
        // with that height.
        QCOMPARE(tile->height(), tile->heightForWidth(tile->width()));
        QCOMPARE(tile->sizeHint().height(), tile->height());
    }
    QVERIFY(tiles[1]->height() > tiles[0]->height());

    // What they show: the short title on one line over its count; the long
    // one on its two lines, the second cut with an ellipsis, over its count.
    QCOMPARE(inkBands(tiles[0]), 2);
    QCOMPARE(inkBands(tiles[1]), 3);
}

void TestLists::imageLoaderSendsRefererAndDecodesAtWidth()
{
    ImageLoader loader(_dir.filePath(QStringLiteral("images%1").arg(_round)));
    // The board's first new topic id names a thumbnail that it serves.
    const qint64 id = _board.newTopicIds().value(0);
    const QString url = _board.webOrigin() + QStringLiteral("/img/t/%1.jpg").arg(id);
    // The requested width is 120 and the Referer is the board's web origin followed by a slash.
    const QImage image = testing_support::waitFor(loader.load(url, 120, _board.webOrigin() + QStringLiteral("/")));
    QVERIFY(!image.isNull());
    QCOMPARE(image.width(), 120);
    const auto sent = _board.requests(QStringLiteral("/img/"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].header("Referer"), (_board.webOrigin() + QStringLiteral("/")).toUtf8());
    // After a load, the decoded image is kept under both the URL and the width.
    QVERIFY(loader.cached(url, 120).has_value());
    // A second load at the same width, without a Referer, is served from memory, so the board
    // still counts one request.
    testing_support::waitFor(loader.load(url, 120)); // from memory
    QCOMPARE(_board.requests(QStringLiteral("/img/")).size(), 1);

    _board.failWithStatus(QStringLiteral("/img/"), 404);
    // A 404 answer gives a null image.
    QVERIFY(testing_support::waitFor(loader.load(_board.webOrigin() + QStringLiteral("/img/t/none.jpg"), 120)).isNull());
}

void TestLists::imageLoaderRefusesOtherSchemes_data()
{
    // The file and data rows name images that would decode: only the scheme
    // check keeps them from loading.
    QImage square(8, 8, QImage::Format_RGB32);
    square.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The same 8×8 red PNG is written into memory for the data URL and to a file for the file URL.
    square.save(&buffer, "PNG");
    const QString file = _dir.filePath(QStringLiteral("local.png"));
    square.save(file, "PNG");
    QTest::addColumn<QString>("url");
    QTest::newRow("file") << QUrl::fromLocalFile(file).toString();
    QTest::newRow("data") << QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/x.png");
    QTest::newRow("no host") << QStringLiteral("http:///x.png");
    QTest::newRow("relative") << QStringLiteral("/img/t/1.jpg");
    QTest::newRow("empty") << QString();
}

void TestLists::imageLoaderRefusesOtherSchemes()
{
    QFETCH(QString, url);
    ImageLoader loader(_dir.filePath(QStringLiteral("images-refused")));
    // None of these rows is a web URL by isWebUrl's test.
    QVERIFY(!isWebUrl(url));
    QVERIFY(testing_support::waitFor(loader.load(url, 120)).isNull());
    // A refused URL must reach no server, so the board counts zero requests of any path.
    QCOMPARE(_board.requests().size(), 0);
}

// Creates the application and runs every private slot in turn, each test wrapped by init and
// cleanup.
QTEST_MAIN(TestLists)
#include "test_lists.moc"
