// The 履歴 section's logic (order, new-comment check, removal), the history
// panel's logic and the board search's paging, against the in-process demo
// board on loopback with the stores in a temporary directory.
#include "storedcomment.h"
#include "core/json.h"
#include "logic/favoritesstate.h"
#include "logic/historypanelstate.h"
#include "logic/searchstate.h"
#include "logic/watchedtopics.h"
#include "board/http.h"
#include "storage/notifiers.h"
#include "storage/storageapi.h"
#include "demoboard.h"
#include "demoenv.h"
#include "waitfor.h"

#include <QCoroTimer>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
namespace ts = testing_support;

namespace {

// Builds a bare topic with an id and, only when watchedAt is non-null, a watchedAt value; a null
// pointer leaves the key out, so the topic counts as having no time.
Json topicWithWatchedAt(qint64 id, const char *watchedAt)
{
    Json t = Json::object();
    t["id"] = id;
    if (watchedAt)
        t["watchedAt"] = watchedAt;
    return t;
}

// Records the check's pauses and lets it go on at once.
struct Pauses {
    // Every pause the check asked for, in the order it asked.
    QList<std::chrono::milliseconds> taken;
    // The returned coroutine records the pause and completes at once, so a check runs without real
    // waiting. It captures this, so the Pauses object must outlive the state it is given to.
    FavoritesState::Sleeper sleeper()
    {
        return [this](std::chrono::milliseconds ms) -> QCoro::Task<> {
            taken.append(ms);
            co_return;
        };
    }
};

// A tile whose refresh waits while it is held.
class HeldTile : public TileRefreshable {
public:
    // Cleared by the test to let the refresh finish.
    bool held = true;
    // Polls every millisecond until held is cleared, which keeps whatever awaits the tiles'
    // refresh suspended.
    QCoro::Task<> refreshCacheState() override
    {
        while (held)
            co_await QCoro::sleepFor(1ms);
    }
    qint64 tileTopicId() const override { return 0; }
};

// Each meta request asks about one topic, so the first entry of the body's "ids" array identifies
// it.
QStringList metaIds(const QList<DemoRequest> &requests)
{
    QStringList ids;
    for (const DemoRequest &r : requests)
        ids << QString::number(json::parse(r.body)["ids"][0].get<qint64>());
    return ids;
}

QList<qint64> ids(const QList<std::shared_ptr<Json>> &topics)
{
    QList<qint64> out;
    for (const auto &t : topics)
        out << (*t)["id"].get<qint64>();
    return out;
}

QList<qint64> ids(const QList<Topic> &topics)
{
    QList<qint64> out;
    for (const Topic &t : topics)
        out << t.id.value_or(0);
    return out;
}

} // namespace

// The demo board and the temporary directory are shared by all tests; init gives each test fresh
// stores, so watched topics do not carry over between tests.
class TestHistory : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void sortsByWatchedAtNewestFirst();
    void skipsOnlyTopicsPostedLongAgo_data();
    void skipsOnlyTopicsPostedLongAgo();

    void checkCountsRequestsAndAnnouncesGrownTopics();
    void secondCheckWhileOneRunsStartsNothing();
    void runReportsWhatItFoundAndTheWatchStopsAtANetworkFailure_data();
    void runReportsWhatItFoundAndTheWatchStopsAtANetworkFailure();
    void reloadAskedForDuringReloadIsNotLost();
    void checkOutlivedByItsScreenEndsWithoutTouchingIt();
    void removalDropsRowAndStoredComments();

    void panelReadsStoredLayout_data();
    void panelReadsStoredLayout();
    void panelLayoutSurvivesRestart();
    void panelRemovalReachesEveryHistoryView();

    void searchPagesUntilTotal();
    void staleAnswerIsDropped_data();
    void staleAnswerIsDropped();
    void failedPageIsKeptAndAskedAgain();
    void emptyPageEndsPaging();
    void dotKeywordsAreRefused_data();
    void dotKeywordsAreRefused();

private:
    // A watched topic of the board with a stored count `behind` under the board's.
    qint64 watch(int index, int behind, const QString &postedAt = {});
    QString keywordWithPages(int minHits) const;
    int hits(const QString &keyword) const;

    QTemporaryDir _dir;
    DemoBoard _board{5};
    // Raised by one before each test and passed to freshStores together with the directory.
    int _round = 0;
};

void TestHistory::initTestCase()
{
    QVERIFY(_dir.isValid());
    // Points the user directories into the temporary one before any store opens.
    testing_support::redirectUserDirs(_dir);
    // Port 0 lets the system pick a free port; a zero result counts as failure.
    QVERIFY(_board.listen(0) != 0);
    BoardConfig::setShared(testing_support::demoBoardConfig(_board));
}

// Drops the shared database handle once all tests are done.
void TestHistory::cleanupTestCase() { AppDatabase::setShared(nullptr); }

void TestHistory::init()
{
    ++_round;
    testing_support::freshStores(_dir, _round, _board);
}

// Stores the board's index-th new topic as watched, with a count of total - behind, so the board
// appears to have exactly `behind` new comments; an empty postedAt is stored as no value.
qint64 TestHistory::watch(int index, int behind, const QString &postedAt)
{
    const qint64 id = _board.newTopicIds().at(index);
    const int total = _board.commentTotal(id);
    api_service::addWatchedTopic(id, _board.topicTitle(id), total - behind,
                                 postedAt.isEmpty() ? std::optional<QString>() : std::optional<QString>(postedAt));
    return id;
}

// Counts the titles that contain the keyword, ignoring case: the total a search for it is expected
// to report.
int TestHistory::hits(const QString &keyword) const
{
    int n = 0;
    for (qint64 id : _board.topicIds())
        n += _board.topicTitle(id).contains(keyword, Qt::CaseInsensitive) ? 1 : 0;
    return n;
}

// A one-character keyword with at least `minHits` matching titles.
QString TestHistory::keywordWithPages(int minHits) const
{
    // Tries the candidates in order and returns the first with enough matches; the empty string
    // means none qualified.
    for (const QString &k : {QStringLiteral("猫"), QStringLiteral("の"), QStringLiteral("ー")}) {
        if (hits(k) >= minHits)
            return k;
    }
    return {};
}

void TestHistory::sortsByWatchedAtNewestFirst()
{
    // Topic 4 has the latest time; 2 and 5 share a time and keep their input order; then come 1,
    // which has no time, and 3, whose time cannot be read, in their input order.
    const QList<Json> sorted = watchedtopics::sortedNewestFirst({
        topicWithWatchedAt(1, nullptr),
        topicWithWatchedAt(2, "2026-12-01T10:00:00.000"),
        topicWithWatchedAt(3, "yesterday"),
        topicWithWatchedAt(4, "2026-12-03T09:00:00.000"),
        topicWithWatchedAt(5, "2026-12-01T10:00:00.000"),
    });
    QList<qint64> order;
    for (const Json &t : sorted)
        order << t["id"].get<qint64>();
    // Unreadable and missing times last, equal times in their given order.
    QCOMPARE(order, (QList<qint64>{4, 2, 5, 1, 3}));
}

void TestHistory::skipsOnlyTopicsPostedLongAgo_data()
{
    QTest::addColumn<QString>("posted");
    QTest::addColumn<bool>("skipped");
    // Empty, relative and unreadable posting times are never skipped; only a readable absolute
    // time decides.
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("relative") << QStringLiteral("3時間前") << false;
    QTest::newRow("junk") << QStringLiteral("不明") << false;
    // Relative to the fixed now: 31 days and an hour earlier is still checked, while 32 days
    // earlier is skipped. Surrounding spaces, a weekday in brackets and seconds are all accepted.
    QTest::newRow("31 days and an hour") << QStringLiteral("2026/11/14 8:30") << false;
    QTest::newRow("32 days") << QStringLiteral("2026/11/13 9:30") << true;
    QTest::newRow("40 days, weekday and seconds") << QStringLiteral(" 2026/11/5(木) 09:30:12 ") << true;
}

void TestHistory::skipsOnlyTopicsPostedLongAgo()
{
    QFETCH(QString, posted);
    QFETCH(bool, skipped);
    // A fixed now keeps the rows independent of the clock.
    const QDateTime now(QDate(2026, 12, 15), QTime(9, 30));
    QCOMPARE(watchedtopics::isTooOldToCheck(posted, now), skipped);
}

void TestHistory::checkCountsRequestsAndAnnouncesGrownTopics()
{
    const qint64 grown = watch(0, 5);
    const qint64 same = watch(1, 0);
    // Forty days before the current time, well beyond the skip limit whenever the test runs.
    const QString longAgo = QDateTime::currentDateTime().addDays(-40).toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    const qint64 old = watch(2, 3, longAgo);
    const int grownTotal = _board.commentTotal(grown);

    FavoritesState state;
    Pauses pauses;
    state.setSleeper(pauses.sleeper());
    QStringList progress;
    connect(&state, &FavoritesState::progressChanged, &state, [&](const QString &t) { progress << t; });
    QSignalSpy news(&state, &FavoritesState::newComments);
    ts::waitFor(state.loadWatchedTopics());
    QCOMPARE(state.topics().size(), 3);

    // refreshWatched returns while the check goes on, so the test waits for the updating flag to
    // clear.
    ts::waitFor(state.refreshWatched());
    QTRY_VERIFY_WITH_TIMEOUT(!state.isMetaUpdating(), 10000);

    // One progress text for the start, one per topic including the skipped one, and an empty text
    // when the run ends.
    QCOMPARE(progress, (QStringList{watchedtopics::startText(), QStringLiteral("チェック中: 1 / 3 件"),
                                    QStringLiteral("チェック中: 2 / 3 件"), QStringLiteral("チェック中: 3 / 3 件"),
                                    QString()}));
    // The old topic costs neither a request nor a pause; the others one of each.
    QStringList asked = metaIds(_board.requests(QStringLiteral("/api/topics/meta")));
    // Sorted because the order of the requests is not part of the check.
    asked.sort();
    QStringList expected{QString::number(same), QString::number(grown)};
    expected.sort();
    QCOMPARE(asked, expected);
    // Each of the two topics that are asked about brings a 5000 ms pause.
    QCOMPARE(pauses.taken, (QList<std::chrono::milliseconds>{5000ms, 5000ms}));
    QCOMPARE(news.size(), 1);
    QCOMPARE(news[0][0].toLongLong(), grown);
    // The signal's arguments are the id, the title, the stored count and the board's count; only
    // the topic that is behind is announced.
    QCOMPARE(news[0][2].toInt(), grownTotal - 5);
    QCOMPARE(news[0][3].toInt(), grownTotal);
    // The message is built from the given counts, not from the topic's, so 10 and 15 appear as
    // passed.
    QCOMPARE(watchedtopics::newCommentsMessage(news[0][1].toString(), 10, 15),
             QStringLiteral("「") + _board.topicTitle(grown) + QStringLiteral("」に新着 (10 → 15)"));
    for (const auto &t : state.topics()) {
        if ((*t)["id"].get<qint64>() == grown)
            QCOMPARE((*t)["comments"].get<int>(), grownTotal);
    }
    QCOMPARE((*api_service::getTopicMetaFromDb(grown))["total"].get<int>(), grownTotal);
    // The skipped topic's stored total stays three below the board's.
    QCOMPARE((*api_service::getTopicMetaFromDb(old))["total"].get<int>(), _board.commentTotal(old) - 3);
}

void TestHistory::secondCheckWhileOneRunsStartsNothing()
{
    watch(0, 2);
    watch(1, 0);
    FavoritesState state;
    Pauses pauses;
    state.setSleeper(pauses.sleeper());
    ts::waitFor(state.loadWatchedTopics());
    // Delaying the answers keeps the first check running while the second one is asked for.
    _board.delayResponses(QStringLiteral("/api/topics/meta"), 100);

    ts::waitFor(state.refreshWatched());
    QVERIFY(state.isMetaUpdating());
    ts::waitFor(state.refreshWatched());
    state.startBackgroundMetaUpdate();
    QTRY_VERIFY_WITH_TIMEOUT(!state.isMetaUpdating(), 10000);
    // Two requests, one per watched topic: neither the second refresh nor the background update
    // started another run.
    QCOMPARE(_board.requests(QStringLiteral("/api/topics/meta")).size(), 2);
}

// The screen (and its state) goes while a check's request is under way: the
// answer resumes the run, which must end without touching the freed state
// (the real pause is taken on the state's behalf; the sanitizers see a touch).
void TestHistory::checkOutlivedByItsScreenEndsWithoutTouchingIt()
{
    watch(0, 2);
    watch(1, 0);
    // No sleeper is set, so the real pause is used.
    auto state = std::make_unique<FavoritesState>();
    ts::waitFor(state->loadWatchedTopics());
    _board.delayResponses(QStringLiteral("/api/topics/meta"), 150);
    QSignalSpy answered(&http::network(), &QNetworkAccessManager::finished);
    ts::waitFor(state->refreshWatched());
    QVERIFY(state->isMetaUpdating());
    // Waits until the request is actually on the wire before the state is destroyed.
    QTRY_COMPARE(_board.requests(QStringLiteral("/api/topics/meta")).size(), 1);
    state.reset();
    // The network manager's finished signal shows the answer came back even though its requester
    // is gone.
    QTRY_VERIFY_WITH_TIMEOUT(answered.size() >= 1, 5000);
    // Lets the resumed run take its next step, so the count below would show any further request.
    QCoreApplication::processEvents();
    // Nothing asked on behalf of the gone screen.
    QCOMPARE(_board.requests(QStringLiteral("/api/topics/meta")).size(), 1);
}

void TestHistory::runReportsWhatItFoundAndTheWatchStopsAtANetworkFailure_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("networkFailed");
    QTest::newRow("by hand, board fine") << QString() << false << 3 << false;
    QTest::newRow("watch, board fine") << QString() << true << 3 << false;
    // A check started by hand goes on after a dropped connection and asks about all three topics;
    // the watch stops after the first one and reports a network failure.
    QTest::newRow("by hand, connection dropped") << QStringLiteral("drop") << false << 3 << false;
    QTest::newRow("watch, connection dropped") << QStringLiteral("drop") << true << 1 << true;
    QTest::newRow("watch, server failing") << QStringLiteral("503") << true << 1 << true;
    // A bad answer is about one topic, not about the board: the run goes on.
    QTest::newRow("watch, malformed answer") << QStringLiteral("malformed") << true << 3 << false;
}

void TestHistory::runReportsWhatItFoundAndTheWatchStopsAtANetworkFailure()
{
    QFETCH(QString, fault);
    QFETCH(bool, stop);
    QFETCH(int, requests);
    QFETCH(bool, networkFailed);
    const qint64 grown = watch(0, 4);
    watch(1, 0);
    watch(2, 0);
    const QString meta = QStringLiteral("/api/topics/meta");
    if (fault == QStringLiteral("drop"))
        _board.dropConnection(meta);
    else if (fault == QStringLiteral("503"))
        _board.failWithStatus(meta, 503);
    else if (fault == QStringLiteral("malformed"))
        _board.answerMalformed(meta);

    FavoritesState state;
    Pauses pauses;
    state.setSleeper(pauses.sleeper());
    ts::waitFor(state.loadWatchedTopics());
    QSignalSpy finished(&state, &FavoritesState::checkFinished);
    // runCheck gives an optional report; the test expects one in every row.
    const std::optional<HistoryCheckReport> report = ts::waitFor(
        state.runCheck(stop ? FavoritesState::OnNetworkFailure::stop : FavoritesState::OnNetworkFailure::goOn));
    QVERIFY(report);
    // Topics asked about (the network stack may send a broken-off request twice).
    QStringList asked = metaIds(_board.requests(meta));
    asked.removeDuplicates();
    QCOMPARE(asked.size(), requests);
    QCOMPARE(report->networkFailed, networkFailed);
    // checkFinished is emitted exactly once, whether the run stopped early or not.
    QCOMPARE(finished.size(), 1);
    QVERIFY(!state.isMetaUpdating());
    QVERIFY(state.progressText().isEmpty());
    // With any fault every answer fails, so not even the topic that is behind can be reported as
    // grown.
    if (fault.isEmpty()) {
        QCOMPARE(report->grown.size(), 1);
        QCOMPARE(report->grown[0].id, grown);
        QCOMPARE(report->grown[0].title, _board.topicTitle(grown));
        QCOMPARE(report->grown[0].newCount - report->grown[0].oldCount, 4);
    } else {
        QVERIFY(report->grown.isEmpty());
    }
}

void TestHistory::reloadAskedForDuringReloadIsNotLost()
{
    watch(0, 0);
    FavoritesState state;
    HeldTile tile;
    state.tileController().registerTile(&tile);
    // The load fills the topics, then stays suspended in the held tile's refresh.
    auto first = state.loadWatchedTopics(); // held in the tiles' refresh
    QCOMPARE(state.topics().size(), 1);
    // Watching a second topic raises the history counter while the first load is still suspended;
    // the list does not change yet.
    const qint64 later = watch(1, 0); // raises the history counter meanwhile
    QCOMPARE(state.topics().size(), 1);
    tile.held = false;
    ts::waitFor(std::move(first));
    // Once released, the load also picks up the topic watched in the meantime.
    QVERIFY(ids(state.topics()).contains(later));
    // The tile is destroyed before the state, so it is unregistered first.
    state.tileController().unregisterTile(&tile);
}

void TestHistory::removalDropsRowAndStoredComments()
{
    const qint64 a = watch(0, 0);
    const qint64 b = watch(1, 0);
    // Gives topic a a stored comment, so the removal can be seen to delete it.
    testing_support::storePlainComment(a);
    FavoritesState state;
    ts::waitFor(state.loadWatchedTopics());
    const int counter = historyUpdateNotifier().value();

    ts::waitFor(state.removeFromWatch(a));
    QCOMPARE(ids(state.topics()), QList<qint64>{b});
    QCOMPARE(api_service::getWatchedTopicIds(), QList<qint64>{b});
    // Removal in 履歴 deletes the topic's stored comments as well as its row.
    QVERIFY(!api_service::hasCachedCommentsInDb(a));
    QCOMPARE(historyUpdateNotifier().value(), counter + 1); // the panel, on screen beside 履歴, hears of it at once
}

void TestHistory::panelReadsStoredLayout_data()
{
    QTest::addColumn<QVariant>("height");
    QTest::addColumn<QVariant>("collapsed");
    QTest::addColumn<double>("expectedHeight");
    QTest::addColumn<bool>("expectedCollapsed");
    // The height defaults to 200 and is held between 80 and 500; a whole number is read as a
    // height; a value stored as text is ignored, so both settings keep their defaults.
    QTest::newRow("nothing stored") << QVariant() << QVariant() << 200.0 << false;
    QTest::newRow("too high") << QVariant(1000.0) << QVariant(true) << 500.0 << true;
    QTest::newRow("too low") << QVariant(10.0) << QVariant(false) << 80.0 << false;
    QTest::newRow("whole number") << QVariant(qint64(300)) << QVariant() << 300.0 << false;
    QTest::newRow("text") << QVariant(QStringLiteral("tall")) << QVariant(QStringLiteral("yes")) << 200.0 << false;
}

void TestHistory::panelReadsStoredLayout()
{
    QFETCH(QVariant, height);
    QFETCH(QVariant, collapsed);
    QFETCH(double, expectedHeight);
    QFETCH(bool, expectedCollapsed);
    Preferences &prefs = Preferences::shared();
    // Writes each value under the preference type that matches its QVariant type; an empty
    // QVariant writes nothing, so the key stays absent.
    const auto store = [&prefs](const QString &key, const QVariant &v) {
        if (v.typeId() == QMetaType::Double)
            prefs.setReal(key, v.toDouble());
        else if (v.typeId() == QMetaType::LongLong)
            prefs.setInt(key, v.toLongLong());
        else if (v.typeId() == QMetaType::Bool)
            prefs.setBool(key, v.toBool());
        else if (v.typeId() == QMetaType::QString)
            prefs.setText(key, v.toString());
    };
    store(PrefKeys::historyPanelHeight, height);
    store(PrefKeys::historyPanelCollapsed, collapsed);
    HistoryPanelState state;
    state.loadPrefs();
    QCOMPARE(state.panelHeight(), expectedHeight);
    QCOMPARE(state.isCollapsed(), expectedCollapsed);
}

void TestHistory::panelLayoutSurvivesRestart()
{
    {
        HistoryPanelState state;
        state.loadPrefs();
        // The collapsed state is stored at once: the next state below reads it without any further
        // save.
        state.setCollapsed(true);
        state.setPanelHeight(640); // a drag shows at once...
        // 640 is shown held at the 500 upper limit.
        QCOMPARE(state.panelHeight(), 500.0);
        QVERIFY(!Preferences::shared().contains(PrefKeys::historyPanelHeight)); // ...and is stored when it ends
        state.savePanelHeight(320);
    }
    // The first state has been destroyed at the end of the block; a new one reads only what was
    // stored.
    HistoryPanelState next;
    next.loadPrefs();
    QVERIFY(next.isCollapsed());
    QCOMPARE(next.panelHeight(), 320.0);
}

void TestHistory::panelRemovalReachesEveryHistoryView()
{
    const qint64 a = watch(0, 0);
    const qint64 b = watch(1, 0);
    testing_support::storePlainComment(a);
    HistoryPanelState panel;
    FavoritesState favorites;
    ts::waitFor(panel.loadWatchedTopics());
    ts::waitFor(favorites.loadWatchedTopics());
    QVERIFY(panel.isShown());
    QCOMPARE(ids(panel.topics()).size(), 2);

    // Removal from the panel reaches the other history view too, which is why both lists are
    // polled.
    ts::waitFor(panel.removeItem(a));
    QTRY_COMPARE(ids(panel.topics()), QList<qint64>{b});
    QTRY_COMPARE(ids(favorites.topics()), QList<qint64>{b});
    // Unlike removal in 履歴, removal from the panel leaves the stored comments in place.
    QVERIFY(api_service::hasCachedCommentsInDb(a)); // the panel keeps the stored comments

    ts::waitFor(panel.removeItem(b));
    QTRY_VERIFY(!panel.isShown()); // an empty history takes no space

    // Removed in 履歴, in 検索 or in a list: every other history view hears of it.
    const qint64 c = watch(2, 0);
    const qint64 d = watch(3, 0);
    QTRY_COMPARE(ids(panel.topics()).size(), 2);
    ts::waitFor(favorites.removeFromWatch(c));
    QTRY_COMPARE(ids(panel.topics()), QList<qint64>{d});
    api_service::removeWatchedTopicId(d); // what 検索's remove button does
    QTRY_VERIFY(ids(favorites.topics()).isEmpty());
    QTRY_VERIFY(!panel.isShown());
}

void TestHistory::searchPagesUntilTotal()
{
    // At least 41 matches means at least three pages of 20: 20, 20 and 1 or more.
    const QString keyword = keywordWithPages(41);
    QVERIFY2(!keyword.isEmpty(), "the demo board has no keyword with three pages");
    const int total = hits(keyword);
    SearchState state;
    ts::waitFor(state.performSearch(keyword));
    QCOMPARE(state.currentQuery(), keyword);
    QCOMPARE(state.totalCount(), total);
    QCOMPARE(state.topics().size(), 20);
    QVERIFY(state.hasMore());
    // wantsMore answers true up to 200 and false from 201 with the first page loaded.
    QVERIFY(state.wantsMore(200));
    QVERIFY(!state.wantsMore(201));

    int pages = 1;
    while (state.hasMore()) {
        ts::waitFor(state.loadMore());
        ++pages;
        QCOMPARE(state.currentPage(), pages);
        // Stops a runaway loop if paging never ends.
        QVERIFY(pages < 100);
    }
    QCOMPARE(state.topics().size(), total);
    const QList<qint64> shown = ids(state.topics());
    QCOMPARE(QSet<qint64>(shown.begin(), shown.end()).size(), total); // no page skipped or repeated
    const auto sent = _board.requests(QStringLiteral("/api/search/")).size();
    // With everything loaded, another loadMore sends no request.
    ts::waitFor(state.loadMore());
    QVERIFY(!state.wantsMore(0));
    QCOMPARE(_board.requests(QStringLiteral("/api/search/")).size(), sent);
}

void TestHistory::staleAnswerIsDropped_data()
{
    QTest::addColumn<bool>("clearedInstead");
    QTest::newRow("a newer search") << false;
    QTest::newRow("the field cleared") << true;
}

void TestHistory::staleAnswerIsDropped()
{
    QFETCH(bool, clearedInstead);
    const QString slow = keywordWithPages(1);
    QVERIFY(!slow.isEmpty());
    const QString fast = QStringLiteral("話");
    // The slow keyword's answer is delayed by 300 ms, so it arrives after the newer search or the
    // clearing.
    _board.delayResponses(QStringLiteral("/api/search/") + slow, 300);
    SearchState state;
    QSignalSpy failures(&state, &SearchState::failed);
    auto first = state.performSearch(slow);
    if (clearedInstead)
        state.clearResults();
    else
        ts::waitFor(state.performSearch(fast));
    ts::waitFor(std::move(first));
    // The slow search really was sent; its late answer is dropped without a failure and without
    // overwriting the newer state.
    QCOMPARE(_board.requests(QStringLiteral("/api/search/") + slow).size(), 1);
    QVERIFY(!state.isLoading());
    QCOMPARE(failures.size(), 0);
    if (clearedInstead) {
        QVERIFY(state.currentQuery().isEmpty());
        QVERIFY(state.topics().isEmpty());
    } else {
        QCOMPARE(state.currentQuery(), fast);
        QCOMPARE(state.totalCount(), hits(fast));
    }
}

void TestHistory::failedPageIsKeptAndAskedAgain()
{
    const QString keyword = keywordWithPages(41);
    SearchState state;
    QSignalSpy failures(&state, &SearchState::failed);
    ts::waitFor(state.performSearch(keyword));
    const QList<qint64> first = ids(state.topics());
    DemoFault fault;
    fault.status = 500;
    fault.times = 1;
    // Page 2 fails with status 500 once, then answers normally.
    _board.setFault(QStringLiteral("/api/search/") + keyword + QStringLiteral("/2"), fault);

    ts::waitFor(state.loadMore());
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures[0][0].toString(), QStringLiteral("検索に失敗しました: API Error: 500"));
    // The first page and the page number are kept after the failure.
    QCOMPARE(ids(state.topics()), first);
    QCOMPARE(state.currentPage(), 1);
    QVERIFY(state.wantsMore(0)); // scrolling may ask again

    ts::waitFor(state.loadMore());
    QCOMPARE(state.topics().size(), 40);
    QCOMPARE(state.currentPage(), 2);
    // Page 2 was asked for twice: once failing, once answered.
    QCOMPARE(_board.requests(QStringLiteral("/api/search/") + keyword + QStringLiteral("/2")).size(), 2);
}

void TestHistory::emptyPageEndsPaging()
{
    const QString keyword = keywordWithPages(1);
    // Page 1 claims a total of 500 but holds one topic, and page 2 is empty.
    _board.answerCustom(QStringLiteral("/api/search/") + keyword + QStringLiteral("/2"),
                        QByteArrayLiteral(R"({"topics":[],"total_count":500})"), QByteArrayLiteral("application/json"));
    _board.answerCustom(QStringLiteral("/api/search/") + keyword,
                        QByteArrayLiteral(R"({"topics":[{"id":1,"title":"a"}],"total_count":500})"),
                        QByteArrayLiteral("application/json"));
    SearchState state;
    ts::waitFor(state.performSearch(keyword));
    QVERIFY(state.hasMore());
    ts::waitFor(state.loadMore());
    // An empty page ends the paging even though the total has not been reached; the total stays at
    // 500.
    QVERIFY(!state.hasMore());
    QCOMPARE(state.topics().size(), 1);
    QCOMPARE(state.totalCount(), 500);
    ts::waitFor(state.loadMore());
    // The later loadMore sends nothing: only the two page requests were made.
    QCOMPARE(_board.requests(QStringLiteral("/api/search/")).size(), 2);
}

void TestHistory::dotKeywordsAreRefused_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("failure"); // empty: sent as typed
    QTest::newRow("dot") << QStringLiteral(".") << QStringLiteral("検索に失敗しました: キーワード「.」は検索できません");
    QTest::newRow("two dots") << QStringLiteral("..") << QStringLiteral("検索に失敗しました: キーワード「..」は検索できません");
    // Three dots are no path segment of their own, so they are sent unchanged as the keyword.
    QTest::newRow("three dots") << QStringLiteral("...") << QString();
}

// A request for "/search/.." would reach "/" instead: no request at all.
void TestHistory::dotKeywordsAreRefused()
{
    QFETCH(QString, keyword);
    QFETCH(QString, failure);
    SearchState state;
    QSignalSpy failures(&state, &SearchState::failed);
    ts::waitFor(state.performSearch(keyword));
    if (failure.isEmpty()) {
        QCOMPARE(failures.size(), 0);
        QCOMPARE(state.currentQuery(), keyword);
        QCOMPARE(_board.requests(QStringLiteral("/api/")).size(), 1);
        // One request in all, with the dots kept literally in its path.
        QCOMPARE(_board.requests(QStringLiteral("/api/"))[0].path, QStringLiteral("/api/search/..."));
    } else {
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures[0][0].toString(), failure);
        // A refused keyword sends no request to the board at all.
        QVERIFY(_board.requests().isEmpty());
    }
}

// Runs under a QCoreApplication with no GUI; the coroutines and network replies rely on its event
// loop.
QTEST_GUILESS_MAIN(TestHistory)
#include "test_history.moc"
