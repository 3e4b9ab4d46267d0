// The tile's display rules, the tile controller's order, and the tile state
// against a real database, file cache and preferences in a temporary directory.
#include "waitfor.h"
#include "storedcomment.h"
#include "core/json.h"
#include "logic/topictilecontroller.h"
#include "logic/topictiledata.h"
#include "logic/topictilestate.h"
#include "storage/appdatabase.h"
#include "storage/cacheservice.h"
#include "storage/preferences.h"
#include "storage/storageapi.h"

#include <QCoroTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Swaps single quotes for double quotes so JSON can be written in C++ literals without escapes.
// Any apostrophe in the text would be swapped too.
Json parsed(const char *text) { return json::parse(QByteArray(text).replace('\'', '"')); }

// A tile that records when its refresh starts and ends.
class FakeTile : public TileRefreshable {
public:
    // The log is borrowed, not owned, and must outlive the tile. Tiles default to topic 1 and do
    // not fail.
    FakeTile(QStringList *log, QString name, qint64 id = 1, bool fails = false)
        : _log(log), _name(std::move(name)), _id(id), _fails(fails) {}
    QCoro::Task<> refreshCacheState() override
    {
        // Copies the members into locals before the first suspension, so the code after the sleep
        // does not read members of a tile that may have been destroyed meanwhile.
        QStringList *log = _log;
        const QString name = _name;
        const bool fails = _fails;
        log->append(name + QStringLiteral("+"));
        // The 5 ms suspension lets one tile's start and end be separated, so the log shows whether
        // tiles run one after another or all at once.
        co_await QCoro::sleepFor(5ms);
        if (fails)
            throw std::runtime_error("tile failed");
        log->append(name + QStringLiteral("-"));
    }
    qint64 tileTopicId() const override { return _id; }

private:
    QStringList *_log;
    QString _name;
    qint64 _id;
    bool _fails;
};

// QCoro::waitFor never returns from a task that fails, so the failure is
// turned into a value inside a coroutine first.
QCoro::Task<bool> failureOf(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &) {
        co_return true;
    }
    co_return false;
}

bool failed(QCoro::Task<> task)
{
    // Blocks until the task ends and reports whether it threw a std::exception.
    return testing_support::waitFor(failureOf(std::move(task)));
}

} // namespace

class TestTopicTile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void displayData_data();
    void displayData();
    void oldCountsWholeDaysFromLocalMidnight_data();
    void oldCountsWholeDaysFromLocalMidnight();
    void readsTopicMapLeniently_data();
    void readsTopicMapLeniently();

    void refreshAllRunsTilesOneAfterAnother();
    void refreshAllInParallelStartsAllFirst();
    void refreshFailureReachesTheCaller();
    void tileUnregisteredDuringRunIsSkipped();
    void refreshTopicOnlyTouchesThatTopic();

    void refreshReadsStoredState();
    void refreshKeepsBoardValuesWhereStoredOnesAreEmpty();
    void listRefreshReadsAllRowsTogether();
    void openingSpinnerStopsWhenCommentsArrive();
    void openingSpinnerGivesUpAfterLastPoll();
    void newTopicResetsState();

private:
    void storeTopic(qint64 id, int total, const QString &postedAt, const QString &thumb);

    // The temporary directory and everything in it is removed when the test object is destroyed.
    QTemporaryDir _dir;
    // Numbers each test's database, cache and preference files, so no test sees data from another.
    int _round = 0;
};

void TestTopicTile::initTestCase()
{
    QVERIFY(_dir.isValid());
    // The timing is shared by every tile state. Removing the refresh pause and shortening the poll
    // keeps the tests fast, and any test that changes a value must set it back.
    TopicTileState::timing().refreshPause = 0ms;
    TopicTileState::timing().pollInterval = 5ms;
}

void TestTopicTile::cleanupTestCase()
{
    // The database must close while the application object still exists.
    AppDatabase::setShared(nullptr);
}

void TestTopicTile::init()
{
    ++_round;
    // A new database, cache and preferences file for every test, all named after the current
    // round.
    AppDatabase::setShared(std::make_shared<AppDatabase>(_dir.filePath(QStringLiteral("db%1.sqlite").arg(_round))));
    CacheService::reset();
    CacheService::initialize(_dir.filePath(QStringLiteral("cache%1").arg(_round)));
    Preferences::setShared(std::make_unique<Preferences>(_dir.filePath(QStringLiteral("prefs%1.ini").arg(_round))));
}

void TestTopicTile::cleanup()
{
    // Two tests lower or raise the poll attempts, so each test ends by setting the count back to
    // 20.
    TopicTileState::timing().pollAttempts = 20;
    CacheService::reset();
}

void TestTopicTile::storeTopic(qint64 id, int total, const QString &postedAt, const QString &thumb)
{
    TopicsCompanion c;
    c.id = id;
    c.title = QStringLiteral("保存済み");
    c.commentCount = total;
    c.postedAt = postedAt;
    c.thumbnail = thumb;
    c.fetchedAt = QDateTime::currentDateTime();
    // Writes one topic row as the board would have stored it. Thumbnail and posted text may be
    // empty, which tests the fallback to the board's values.
    AppDatabase::shared().upsertTopics({c});
}

void TestTopicTile::displayData_data()
{
    QTest::addColumn<bool>("cached");
    QTest::addColumn<int>("savedNo");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("posted");
    QTest::addColumn<QString>("countText");
    QTest::addColumn<bool>("unread");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("old");

    const QString p = QStringLiteral("2024/06/01 09:00");
    // An uncached topic shows only the board's count and ignores any saved number.
    QTest::newRow("uncached") << false << 0 << 12 << p << QStringLiteral("12 2024/06/01 09:00") << false << false << false;
    QTest::newRow("uncached ignores saved number") << false << 30 << 120 << p << QStringLiteral("120 2024/06/01 09:00") << false << false << false;
    QTest::newRow("36/120 bold") << true << 30 << 120 << p << QStringLiteral("36/120 2024/06/01 09:00") << true << true << false;
    QTest::newRow("120/120 regular") << true << 118 << 120 << p << QStringLiteral("120/120 2024/06/01 09:00") << false << false << false;
    QTest::newRow("0/120 unread") << true << 0 << 120 << p << QStringLiteral("0/120 2024/06/01 09:00") << true << true << false;
    // A saved number beyond the count is shown as the count, 120/120, with nothing unread.
    QTest::newRow("saved beyond count") << true << 500 << 120 << p << QStringLiteral("120/120 2024/06/01 09:00") << false << false << false;
    // With a count of 0, the saved number is kept as it is, giving 5/0.
    QTest::newRow("no count keeps saved") << true << 5 << 0 << p << QStringLiteral("5/0 2024/06/01 09:00") << false << false << false;
    // The clock below is 2024-06-01 12:00.
    QTest::newRow("31 days old") << true << 0 << 10 << QStringLiteral("2024/05/01 23:59") << QStringLiteral("0/10 2024/05/01 23:59") << true << false << true;
    // The old row above is unread but not bold, while this one is both, so an old topic's title is
    // never bold.
    QTest::newRow("30 days not old") << true << 0 << 10 << QStringLiteral("2024/05/02 00:00") << QStringLiteral("0/10 2024/05/02 00:00") << true << true << false;
    QTest::newRow("relative not old") << false << 0 << 3 << QStringLiteral("5分前") << QStringLiteral("3 5分前") << false << false << false;
    QTest::newRow("impossible date not old") << false << 0 << 3 << QStringLiteral("2024/02/31 10:00") << QStringLiteral("3 2024/02/31 10:00") << false << false << false;
    // An empty posted text still leaves the space after the count.
    QTest::newRow("empty posted") << false << 0 << 3 << QString() << QStringLiteral("3 ") << false << false << false;
}

void TestTopicTile::displayData()
{
    QFETCH(bool, cached);
    QFETCH(int, savedNo);
    QFETCH(int, count);
    QFETCH(QString, posted);
    const QDateTime now(QDate(2024, 6, 1), QTime(12, 0));
    // The clock is passed in, so the result does not depend on when the test runs.
    const TopicTileDisplayData d = topictile::calculateDisplayData(cached, savedNo, count, posted, now);
    QTEST(d.countText, "countText");
    // The count line is the count text with the label in front.
    QCOMPARE(topictile::countLine(d), QStringLiteral("コメント: ") + d.countText);
    QTEST(d.hasUnread, "unread");
    QTEST(topictile::titleIsBold(d), "bold");
    QTEST(d.isOld, "old");
}

void TestTopicTile::oldCountsWholeDaysFromLocalMidnight_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("old");
    const QDateTime midnight(QDate(2024, 5, 1), QTime(0, 0));
    // The topic was posted at 18:30, yet only the date matters: it becomes old exactly at midnight
    // plus 31 days, and one millisecond earlier it is not.
    QTest::newRow("a millisecond short of 31 days") << midnight.addDays(31).addMSecs(-1) << false;
    QTest::newRow("31 days to the millisecond") << midnight.addDays(31) << true;
    QTest::newRow("two hours short") << midnight.addDays(31).addSecs(-2 * 3600) << false;
    // Two hours past that midnight is old, although less than 31 days have passed since 18:30.
    QTest::newRow("two hours past") << midnight.addDays(31).addSecs(2 * 3600) << true;
    QTest::newRow("the posting day") << midnight.addSecs(3600) << false;
    // A clock before the posting day gives a negative age and does not count as old.
    QTest::newRow("before the posting day") << midnight.addDays(-40) << false;
}

void TestTopicTile::oldCountsWholeDaysFromLocalMidnight()
{
    QFETCH(QDateTime, now);
    QTEST(topictile::isOld(QStringLiteral("2024/05/01 18:30"), now), "old");
}

void TestTopicTile::readsTopicMapLeniently_data()
{
    QTest::addColumn<QByteArray>("topic");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("posted");
    QTest::addColumn<QString>("title");
    // The seconds are dropped from the posted time.
    QTest::newRow("number") << QByteArray("{'comments':57,'title':'猫','posted_at':'2024/05/01 12:34:56'}") << 57
                            << QStringLiteral("2024/05/01 12:34") << QStringLiteral("猫");
    // The count may come as a number or as numeric text. Non-numeric text, a real number, null or
    // a missing key give 0.
    QTest::newRow("57 as text") << QByteArray("{'comments':'57'}") << 57 << QString() << QStringLiteral("タイトル不明");
    QTest::newRow("non-numeric text") << QByteArray("{'comments':'many','title':''}") << 0 << QString() << QStringLiteral("タイトル不明");
    QTest::newRow("real is no count") << QByteArray("{'comments':57.5}") << 0 << QString() << QStringLiteral("タイトル不明");
    // Seconds are dropped from each time inside a relative text, and the rest of the text is kept.
    QTest::newRow("missing") << QByteArray("{'posted_at':'昨日 1:02:03 と 23:59:59'}") << 0
                             << QStringLiteral("昨日 1:02 と 23:59") << QStringLiteral("タイトル不明");
    // A posted value that is not text gives an empty string.
    QTest::newRow("posted of wrong type") << QByteArray("{'comments':null,'posted_at':5}") << 0 << QString() << QStringLiteral("タイトル不明");
    // Each break or tab becomes one space, and "\r\n" counts as a single break. A missing, empty
    // or blank title falls back to タイトル不明.
    QTest::newRow("line breaks and tabs in the title")
        << QByteArray("{'title':'一行目\\n二行目\\r\\n三\\t四'}") << 0 << QString() << QStringLiteral("一行目 二行目 三 四");
    QTest::newRow("blank title") << QByteArray("{'title':' \\n '}") << 0 << QString() << QStringLiteral("タイトル不明");
}

void TestTopicTile::readsTopicMapLeniently()
{
    QFETCH(QByteArray, topic);
    const Json t = parsed(topic.constData());
    QTEST(int(topictile::commentCount(t)), "count");
    QTEST(topictile::postedText(t), "posted");
    QTEST(topictile::title(t), "title");
}

void TestTopicTile::refreshAllRunsTilesOneAfterAnother()
{
    QStringList log;
    FakeTile a(&log, QStringLiteral("a")), b(&log, QStringLiteral("b"));
    TopicTileController controller;
    controller.registerTile(&a);
    controller.registerTile(&b);
    // Registering a tile that is already registered does not add it again, so a runs once and
    // stays first.
    controller.registerTile(&a); // keeps its first place
    // By default, each tile finishes before the next one starts.
    testing_support::waitFor(controller.refreshAll());
    QCOMPARE(log, QStringList({"a+", "a-", "b+", "b-"}));
}

void TestTopicTile::refreshAllInParallelStartsAllFirst()
{
    QStringList log;
    FakeTile a(&log, QStringLiteral("a")), b(&log, QStringLiteral("b"));
    TopicTileController controller;
    controller.registerTile(&a);
    controller.registerTile(&b);
    // With true, every tile starts before any of them ends, and all four entries still arrive.
    testing_support::waitFor(controller.refreshAll(true));
    QCOMPARE(log.mid(0, 2), QStringList({"a+", "b+"}));
    QCOMPARE(log.size(), 4);
}

void TestTopicTile::refreshFailureReachesTheCaller()
{
    QStringList log;
    FakeTile a(&log, QStringLiteral("a"), 1, true), b(&log, QStringLiteral("b"));
    TopicTileController controller;
    controller.registerTile(&a);
    controller.registerTile(&b);
    // The failure propagates to the caller, and the sequential run stops before b starts.
    QVERIFY(failed(controller.refreshAll()));
    QCOMPARE(log, QStringList({"a+"})); // the run ended at the failure
    log.clear();
    // A run with all tiles started at once reports the failure as well.
    QVERIFY(failed(controller.refreshAll(true)));
}

void TestTopicTile::tileUnregisteredDuringRunIsSkipped()
{
    QStringList log;
    TopicTileController controller;
    FakeTile a(&log, QStringLiteral("a"));
    auto b = std::make_unique<FakeTile>(&log, QStringLiteral("b"));
    controller.registerTile(&a);
    controller.registerTile(b.get());
    // The run starts a and suspends in its 5 ms sleep, so b has not started yet.
    auto run = controller.refreshAll();
    // While a refreshes, b goes (as a destroyed tile would unregister).
    controller.unregisterTile(b.get());
    // b is unregistered before it is destroyed, and the run never reaches it.
    b.reset();
    testing_support::waitFor(std::move(run));
    QCOMPARE(log, QStringList({"a+", "a-"}));
}

void TestTopicTile::refreshTopicOnlyTouchesThatTopic()
{
    QStringList log;
    FakeTile a(&log, QStringLiteral("a"), 1), b(&log, QStringLiteral("b"), 2), c(&log, QStringLiteral("c"), 1);
    TopicTileController controller;
    for (auto *t : {&a, &b, &c})
        controller.registerTile(t);
    // Only the tiles whose topic id is 1 refresh, one after another in the order they were
    // registered.
    testing_support::waitFor(controller.refreshTopic(1));
    QCOMPARE(log, QStringList({"a+", "a-", "c+", "c-"}));
}

void TestTopicTile::refreshReadsStoredState()
{
    storeTopic(11, 120, QStringLiteral("2024/05/01 12:34:56"), QStringLiteral("http://img.example/t.png"));
    // One stored comment for topic 11 is what makes the tile count as cached.
    testing_support::storePlainComment(11, 1);
    // The saved scroll preference becomes savedNo.
    CacheService::getPrefs().setInt(PrefKeys::scroll(11), 30);
    CacheService::saveDraft(11, QStringLiteral("下書き"));

    auto topic = std::make_shared<Json>(parsed("{'id':11,'title':'猫','comments':'57','posted_at':'2024/05/01 12:34:56'}"));
    TopicTileController controller;
    // Passing the controller registers the state as one of its tiles.
    TopicTileState state(topic, &controller);
    QCOMPARE(controller.tiles().size(), 1);
    testing_support::waitFor(state.refreshCacheState());
    QVERIFY(state.isCached());
    QCOMPARE(state.savedNo(), 30);
    QVERIFY(state.hasDraft());
    // Stored values are written into the shared map.
    QCOMPARE(topic->at("comments").get<int>(), 120);
    QCOMPARE(topic->at("thumb").get<std::string>(), std::string("http://img.example/t.png"));
    QCOMPARE(state.displayData().countText, QStringLiteral("36/120 2024/05/01 12:34"));
}

void TestTopicTile::refreshKeepsBoardValuesWhereStoredOnesAreEmpty()
{
    // The stored row has a count but an empty posted text and thumbnail.
    storeTopic(12, 40, QString(), QString());
    auto topic = std::make_shared<Json>(parsed("{'id':12,'comments':3,'posted_at':'2024/01/01 00:00','thumb':'http://a/b.png'}"));
    TopicTileState state(topic, nullptr);
    testing_support::waitFor(state.refreshCacheState());
    QVERIFY(!state.isCached()); // a topic row without comments is not cached
    QCOMPARE(state.savedNo(), 0);
    // The stored count of 40 overrides the board's 3, while the empty stored fields leave the
    // board's posted text and thumbnail in place.
    QCOMPARE(topic->at("comments").get<int>(), 40);
    QCOMPARE(topic->at("posted_at").get<std::string>(), std::string("2024/01/01 00:00"));
    QCOMPARE(topic->at("thumb").get<std::string>(), std::string("http://a/b.png"));
}

// A list's refresh reads every row before its one pause, instead of a read
// and a pause per row (40 rows of 履歴 took 4 s): the last row has its stored
// count while the run still waits, and each row ends with its own state.
void TestTopicTile::listRefreshReadsAllRowsTogether()
{
    // Topics 21..25 are stored with counts 210..250. Only 21, 23 and 24 have stored comments.
    for (qint64 id = 21; id <= 25; ++id)
        storeTopic(id, int(id * 10), QStringLiteral("2024/05/01 12:34:56"), QString());
    for (qint64 id : {21, 23, 24})
        testing_support::storePlainComment(id, 1);
    CacheService::getPrefs().setInt(PrefKeys::scroll(23), 7);
    CacheService::saveDraft(21, QStringLiteral("下書き"));

    TopicTileController controller;
    QList<std::shared_ptr<Json>> topics;
    std::vector<std::unique_ptr<TopicTileState>> tiles;
    for (qint64 id = 21; id <= 25; ++id) {
        topics.append(std::make_shared<Json>(parsed("{'comments':1}")));
        (*topics.last())["id"] = id;
        tiles.push_back(std::make_unique<TopicTileState>(topics.last(), &controller));
    }
    // A first refresh, with all tiles started at once and no pause, before the timed run below.
    testing_support::waitFor(controller.refreshAll(true));
    for (const auto &t : topics)
        (*t)["comments"] = 1; // the board's count again, until the stored row is read

    TopicTileState::timing().refreshPause = 50ms;
    auto run = controller.refreshAll();
    // Right after the call, while the run waits in its pause, the last row already holds its
    // stored 250.
    QCOMPARE(topics.last()->at("comments").get<int>(), 250);
    // A new topic replaces the row's topic during the pause, and a row is destroyed, before the
    // run ends.
    tiles[3]->setTopic(std::make_shared<Json>(parsed("{'id':99,'comments':2}"))); // a recycled row
    tiles[4].reset();                                                                // a row gone
    testing_support::waitFor(std::move(run));
    // The pause is shared by every tile, and cleanup does not restore it, so it is set back here.
    TopicTileState::timing().refreshPause = 0ms;

    QVERIFY(tiles[0]->isCached());
    QVERIFY(tiles[0]->hasDraft());
    // Topic 22 has a stored row but no stored comments, so it is not cached.
    QVERIFY(!tiles[1]->isCached());
    QVERIFY(tiles[2]->isCached());
    QCOMPARE(tiles[2]->savedNo(), 7);
    QVERIFY(!tiles[2]->hasDraft());
    // What was read for topic 24 did not land on the row now showing 99.
    QCOMPARE(tiles[3]->topicId(), 99);
    QVERIFY(!tiles[3]->isCached());
}

void TestTopicTile::openingSpinnerStopsWhenCommentsArrive()
{
    auto topic = std::make_shared<Json>(parsed("{'id':13,'comments':3}"));
    TopicTileState state(topic, nullptr);
    testing_support::waitFor(state.refreshCacheState(), "the tile's first look at the store");
    QVERIFY(!state.isCached());
    // With this many polls, only the stored comments can stop the spinner within the QTRY timeout.
    TopicTileState::timing().pollAttempts = 100000; // only the stored comments can end this wait
    state.startOpeningIfUncached();
    // The spinner starts during the call for an uncached topic.
    QVERIFY(state.isOpening());
    testing_support::storePlainComment(13, 1);
    QTRY_VERIFY(!state.isOpening());
    QTRY_VERIFY(state.isCached());
}

void TestTopicTile::openingSpinnerGivesUpAfterLastPoll()
{
    auto topic = std::make_shared<Json>(parsed("{'id':14,'comments':3}"));
    TopicTileState state(topic, nullptr);
    // Three polls 5 ms apart end the spinner soon, with the topic still uncached.
    TopicTileState::timing().pollAttempts = 3;
    state.startOpeningIfUncached();
    QVERIFY(state.isOpening());
    QTRY_VERIFY(!state.isOpening());
    QVERIFY(!state.isCached());

    // A cached topic opens without the spinner.
    testing_support::storePlainComment(14, 1);
    testing_support::waitFor(state.refreshCacheState());
    state.startOpeningIfUncached();
    // Once the topic is cached, starting does nothing and no spinner is shown.
    QVERIFY(!state.isOpening());
}

void TestTopicTile::newTopicResetsState()
{
    storeTopic(15, 10, QString(), QString());
    testing_support::storePlainComment(15, 1);
    TopicTileState state(std::make_shared<Json>(parsed("{'id':15,'comments':10}")), nullptr);
    testing_support::waitFor(state.refreshCacheState());
    QVERIFY(state.isCached());
    state.setTopic(std::make_shared<Json>(parsed("{'id':16,'comments':10}")));
    // setTopic clears the cached state immediately, before any refresh answers.
    QVERIFY(!state.isCached()); // reset at once, before the refresh answers
    QCOMPARE(state.topicId(), qint64(16));
    testing_support::waitFor(state.refreshCacheState(), "the refresh of topic 16");
    QVERIFY(!state.isCached());

    // A look at the store still under way for the previous topic must not
    // mark the new one as read.
    TopicTileState recycled(std::make_shared<Json>(parsed("{'id':15,'comments':10}")), nullptr);
    recycled.setTopic(std::make_shared<Json>(parsed("{'id':16,'comments':10}")));
    // Equal pauses end in order: this one ends after the stale one for 15.
    testing_support::waitFor(recycled.refreshCacheState(), "the refresh of topic 16 after 15's");
    // Whatever was read for 15 is not applied to the row, which now shows 16.
    QVERIFY(!recycled.isCached());
    QCOMPARE(recycled.topicId(), qint64(16));
}

// Uses QCoreApplication, which is enough for the database, the timers and the coroutines, since no
// window is needed.
QTEST_GUILESS_MAIN(TestTopicTile)
#include "test_topictile.moc"
