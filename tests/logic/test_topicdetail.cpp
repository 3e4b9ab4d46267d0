// The topic detail controller against the in-process demo board on
// loopback, with the database, cache and preferences in a temporary directory.
#include "board/apiservice.h"
#include "board/appconfig.h"
#include "board/boardconfig.h"
#include "core/errors.h"
#include "core/json.h"
#include "logic/topicdetailcontroller.h"
#include "storage/appdatabase.h"
#include "storage/cacheservice.h"
#include "storage/notifiers.h"
#include "storage/preferences.h"
#include "storage/storageapi.h"
#include "demoboard.h"
#include "demoenv.h"

#include <QTemporaryDir>
#include <QtTest>
#include "waitfor.h"

namespace {

// Tasks run to their end here; a failure is raised again (see waitfor.h).
template <typename T>
T wait(QCoro::Task<T> task)
{
    return testing_support::waitFor(std::move(task));
}

qint64 historyCount(qint64 id)
{
    for (const Json &t : api_service::getWatchedTopics())
        if (json::optInt(t, "id") == id)
            return json::optInt(t, "comments").value_or(-1);
    return -1;
}

} // namespace

class TestTopicDetail : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void opensStoredTopicWithoutRequest();
    void firstPageTotal_data();
    void firstPageTotal();
    void firstPageTakesOpenersLargerCount();
    void failedFirstPageEndsLoadingQuietly();
    void deltasWithinASecondSendOneRequest();
    void deltaOfHeldNumbersStillUpdatesTotal();
    void failedDeltaResetsFlagAndRecordsTotal();
    void numbersPast32BitsReadAndDeltasGoOn();
    void hardReloadForgetsPositionAndLocalComments();
    void ensureContainsNoStopsWhenNothingIsAdded();
    void farJumpTakesSeveralDeltas();
    void oldTopicRule_data();
    void oldTopicRule();
    void sendsOldFlagForOldTopics();
    void clipsAndUserStatus();
    void disposeFlushesThenGoesQuiet();

private:
    std::shared_ptr<TopicDetailController> open(qint64 id, int count = 0, const QString &postedAt = QString(),
                                                bool remember = true);
    void store(qint64 id) { wait(api_service::fetchCommentsWithPagination(id)); }
    int topicRequests() const { return int(_board.requests(QStringLiteral("/api/topic/")).size()); }

    QTemporaryDir _dir;
    DemoBoard _board{11};
    qint64 _small = 0; // fewer comments than one page
    int _round = 0;
    QDateTime _now;
    std::chrono::milliseconds _slept{0};
};

void TestTopicDetail::initTestCase()
{
    QVERIFY(_dir.isValid());
    testing_support::redirectUserDirs(_dir);
    QVERIFY(_board.listen(0) != 0);
    BoardConfig::setShared(testing_support::demoBoardConfig(_board));
    for (qint64 id : _board.topicIds()) {
        const int n = _board.commentTotal(id);
        if (n >= 20 && n <= 300 && !_board.isOldTopic(id)) {
            _small = id;
            break;
        }
    }
    QVERIFY(_small > 0);
}

void TestTopicDetail::init()
{
    ++_round;
    AppDatabase::setShared(std::make_shared<AppDatabase>(_dir.filePath(QStringLiteral("db%1.sqlite").arg(_round))));
    Preferences::setShared(std::make_unique<Preferences>(_dir.filePath(QStringLiteral("prefs%1.ini").arg(_round))));
    CacheService::reset();
    CacheService::initialize(_dir.filePath(QStringLiteral("cache%1").arg(_round)));
    AppConfig::setApiBase(_board.apiBase());
    api_service::resetApiBase();
    _board.clearFaults();
    _board.clearRequests();
    _now = QDateTime::currentDateTime();
}

void TestTopicDetail::cleanupTestCase()
{
    CacheService::reset();
    AppDatabase::setShared(nullptr);
}

std::shared_ptr<TopicDetailController> TestTopicDetail::open(qint64 id, int count, const QString &postedAt, bool remember)
{
    TopicDetailOptions options;
    options.clock = [this] { return _now; };
    // Waiting out the delta throttle moves the test's clock instead.
    options.sleep = [this](std::chrono::milliseconds d) -> QCoro::Task<> {
        _now = _now.addMSecs(d.count());
        _slept += d;
        co_return;
    };
    auto c = TopicDetailController::create(id, _board.topicTitle(id), count, postedAt, remember, options);
    wait(c->init());
    return c;
}

void TestTopicDetail::opensStoredTopicWithoutRequest()
{
    store(_small);
    const int stored = _board.commentTotal(_small);
    Comment local;
    local.no = 9000;
    local.body = QStringLiteral("手元だけのコメント");
    Preferences::shared().setTextList(PrefKeys::localComments(_small),
                                      {QString::fromUtf8(json::dump(local.toJson())), QStringLiteral("{broken"),
                                       QStringLiteral("[1,2]"), QStringLiteral("{\"no\":\"x\"}")});
    _board.clearRequests();

    auto c = open(_small, 5);
    QCOMPARE(_board.requests().size(), 0);
    QVERIFY(!c->isLoading());
    QCOMPARE(c->comments().size(), stored + 1); // the undecodable entries are skipped
    QCOMPARE(c->total(), stored);              // stored comments only, until a delta reports the board's
    QVERIFY(c->comments().last().isLocal);
    QCOMPARE(c->comments().last().no, 9000);
    QCOMPARE(c->lastRemoteNo(), stored);
    QCOMPARE(c->maxRemoteNo(), stored);
    QVERIFY(c->holdsNo(9000));
    QCOMPARE(c->getCommentByNo(3)->no, 3);
    QVERIFY(c->readingPosition().frozen()); // the list just changed
    QCOMPARE(api_service::getWatchedTopicIds().value(0), _small);
    QVERIFY(c->myCommentLabelId().has_value());
    QCOMPARE(c->keyForCommentNo(12), QStringLiteral("comment_12"));

    // A delta after the local comments appends after them and starts after the last remote number.
    _board.growTopic(_small, 2);
    QCOMPARE(wait(c->fetchDelta()), 2);
    QCOMPARE(_board.requests(QStringLiteral("/api/topic/")).value(0).path,
             QStringLiteral("/api/topic/%1/%2").arg(_small).arg(stored));
    QCOMPARE(c->comments().at(stored).no, 9000);
    QCOMPARE(c->comments().last().no, stored + 2);
    QCOMPARE(c->total(), stored + 2);
    QCOMPARE(historyCount(_small), stored + 2);
}

void TestTopicDetail::firstPageTotal_data()
{
    QTest::addColumn<int>("received");
    QTest::addColumn<int>("reported"); // -1: absent
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("total");
    QTest::newRow("no total: the number received") << 10 << -1 << 0 << 10;
    QTest::newRow("no total, opener knows more") << 10 << -1 << 25 << 25;
    QTest::newRow("board's total above received") << 10 << 40 << 60 << 40;
    QTest::newRow("everything received, opener larger") << 10 << 10 << 12 << 12;
    QTest::newRow("everything received, opener smaller") << 10 << 10 << 3 << 10;
    QTest::newRow("empty topic") << 0 << -1 << 0 << 0;
}

void TestTopicDetail::firstPageTotal()
{
    QFETCH(int, received);
    QFETCH(int, reported);
    QFETCH(int, count);
    QFETCH(int, total);
    const std::optional<qint64> r = reported < 0 ? std::nullopt : std::optional<qint64>(reported);
    QCOMPARE(TopicDetailController::firstPageTotal(received, r, count), total);
}

void TestTopicDetail::firstPageTakesOpenersLargerCount()
{
    const int n = _board.commentTotal(_small);
    auto c = open(_small, n + 50);
    QCOMPARE(topicRequests(), 1);
    QCOMPARE(_board.requests(QStringLiteral("/api/topic/")).value(0).path, QStringLiteral("/api/topic/%1").arg(_small));
    QCOMPARE(c->comments().size(), n);
    QCOMPARE(c->total(), n + 50);
    QCOMPARE(historyCount(_small), n + 50);
}

void TestTopicDetail::failedFirstPageEndsLoadingQuietly()
{
    _board.failWithStatus(QStringLiteral("/api/topic/"), 500);
    auto c = open(_small, 10);
    QVERIFY(!c->isLoading());
    QVERIFY(c->comments().isEmpty());
    QCOMPARE(c->total(), 0);
    // A failed load is no empty topic: the view can tell them apart.
    QVERIFY(c->loadError().has_value());

    // A clip of a topic the board no longer serves: what is stored shows.
    Comment clipped;
    clipped.no = 7;
    clipped.body = QStringLiteral("取っておいたコメント");
    api_service::addClippedComment(_small, QStringLiteral("消えた話"), clipped, 0);
    auto again = open(_small, 10);
    QVERIFY(again->loadError().has_value());
    QCOMPARE(again->comments().size(), 1);
    QCOMPARE(again->getCommentByNo(7)->body, QStringLiteral("取っておいたコメント"));

    _board.clearFaults();
    wait(again->hardReload());
    QVERIFY(!again->loadError());
    QVERIFY(again->comments().size() > 1);
}

void TestTopicDetail::deltasWithinASecondSendOneRequest()
{
    const int n = _board.commentTotal(_small);
    auto c = open(_small);
    _board.growTopic(_small, 3);
    _board.clearRequests();
    QCOMPARE(wait(c->fetchDelta()), 3);
    _now = _now.addMSecs(100);
    // A save asked for now waits for the rest of the freeze (250 ms) and 80 more.
    c->saveScrollByIndexAndFraction(0, 0.5);
    QCOMPARE(c->readingPosition().pendingDelayMs(), 330);
    _now = _now.addMSecs(899); // 999 ms after the first delta started
    QCOMPARE(wait(c->fetchDelta()), 0);
    QCOMPARE(topicRequests(), 1);
    _now = _now.addMSecs(1);
    QCOMPARE(wait(c->fetchDelta()), 0);
    QCOMPARE(topicRequests(), 2);
    QCOMPARE(c->total(), n + 3);
    QVERIFY(!c->isFetchingDelta());
}

void TestTopicDetail::deltaOfHeldNumbersStillUpdatesTotal()
{
    auto c = open(_small);
    const int held = int(c->comments().size());
    _board.answerCustom(QStringLiteral("/api/topic/"),
                        QByteArrayLiteral("{\"comments\":[{\"no\":1,\"body\":\"x\"},{\"no\":0,\"body\":\"y\"}],"
                                          "\"total\":999,\"title\":\"t\"}"),
                        QByteArrayLiteral("application/json"));
    QCOMPARE(wait(c->fetchDelta()), 0);
    QCOMPARE(c->comments().size(), held);
    QCOMPARE(c->total(), 999);
    QCOMPARE(historyCount(_small), 999);

    // An empty page reporting a new total also updates it.
    _now = _now.addSecs(2);
    _board.answerCustom(QStringLiteral("/api/topic/"), QByteArrayLiteral("{\"comments\":[],\"total\":1001,\"title\":\"t\"}"),
                        QByteArrayLiteral("application/json"));
    QCOMPARE(wait(c->fetchDelta()), 0);
    QCOMPARE(c->total(), 1001);
}

// Comment numbers, anchors and totals past 2,147,483,647 are what the store
// keeps (64-bit): such a page reads, stores and reopens like any other, an
// anchor that names a comment stays while one that cannot (negative, past
// 64 bits) goes on its own, and the next delta still fetches newer comments.
void TestTopicDetail::numbersPast32BitsReadAndDeltasGoOn()
{
    const qint64 topic = 987654;
    const QByteArray json = QByteArrayLiteral("application/json");
    _board.answerCustom(QStringLiteral("/api/topic/"),
                        QByteArrayLiteral("{\"comments\":[{\"no\":2999999999,\"body\":\"a\"},"
                                          "{\"no\":3000000000,\"body\":\"b\",\"anchors\":[2999999999,99999999999,-2,"
                                          "18446744073709551615],\"reverse_anchors\":[3000000001]}],"
                                          "\"total\":3000000000,\"title\":\"t\"}"),
                        json);
    auto c = open(topic);
    QVERIFY(!c->loadError());
    QCOMPARE(c->comments().size(), 2);
    QCOMPARE(c->total(), 3000000000LL);
    QCOMPARE(c->maxRemoteNo(), 3000000000LL);
    QCOMPARE(historyCount(topic), 3000000000LL);
    const QList<qint64> anchors{2999999999LL, 99999999999LL};
    QCOMPARE(c->getCommentByNo(3000000000LL).value_or(Comment()).anchors, anchors);
    QCOMPARE(AppDatabase::shared().getComment(topic, 3000000000LL).value_or(CommentEntry()).anchors, anchors);

    // The next delta asks from No. 3000000000 and takes what follows.
    _now = _now.addSecs(2);
    _board.clearRequests();
    _board.answerCustom(QStringLiteral("/api/topic/"),
                        QByteArrayLiteral("{\"comments\":[{\"no\":3000000001,\"body\":\"c\",\"anchors\":[99999999999]}],"
                                          "\"total\":3000000001,\"title\":\"t\"}"),
                        json);
    QCOMPARE(wait(c->fetchDelta()), 1);
    QCOMPARE(_board.requests(QStringLiteral("/api/topic/")).value(0).path,
             QStringLiteral("/api/topic/%1/3000000000").arg(topic));
    QCOMPARE(c->total(), 3000000001LL);
    QVERIFY(c->holdsNo(3000000001LL));

    // Opened again, the stored comments read back with their numbers and anchors.
    _board.clearRequests();
    auto again = open(topic);
    QCOMPARE(_board.requests().size(), 0);
    QCOMPARE(again->comments().size(), 3);
    QCOMPARE(again->getCommentByNo(3000000000LL).value_or(Comment()).anchors, anchors);
    QCOMPARE(again->lastRemoteNo(), 3000000001LL);
}

void TestTopicDetail::failedDeltaResetsFlagAndRecordsTotal()
{
    const int n = _board.commentTotal(_small);
    auto c = open(_small);
    _board.failWithStatus(QStringLiteral("/api/topic/"), 503);
    bool raised = false;
    try {
        wait(c->fetchDelta());
    } catch (const LumieError &) {
        raised = true;
    }
    QVERIFY(raised);
    QVERIFY(!c->isFetchingDelta());
    QCOMPARE(c->total(), n);
    QCOMPARE(historyCount(_small), n);
}

void TestTopicDetail::hardReloadForgetsPositionAndLocalComments()
{
    Comment local;
    local.no = 9000;
    Preferences::shared().setTextList(PrefKeys::localComments(_small), {QString::fromUtf8(json::dump(local.toJson()))});
    auto c = open(_small);
    const int n = _board.commentTotal(_small);
    QCOMPARE(c->comments().size(), n + 1);
    c->saveScrollByIndexAndFraction(10, 0.4);
    c->flushPendingScrollSave();
    QCOMPARE(c->savedCommentNo(), 11);
    CacheService::saveList(CacheService::commentsKey(_small), Json::array({1, 2}));
    _board.clearRequests();

    wait(c->hardReload());
    QCOMPARE(topicRequests(), 1);
    QCOMPARE(c->savedCommentNo(), 0);
    QCOMPARE(c->savedLocalFraction(), 0.0);
    QVERIFY(!Preferences::shared().contains(PrefKeys::scroll(_small)));
    QVERIFY(!Preferences::shared().contains(PrefKeys::scrollFrac(_small)));
    QCOMPARE(CacheService::loadList(CacheService::commentsKey(_small)).size(), size_t(0));
    QCOMPARE(c->comments().size(), n); // local comments are not added back
    QVERIFY(!c->isLoading());

    // A failed reload gives back the comments it had cleared, and ends the loading.
    _board.failWithStatus(QStringLiteral("/api/topic/"), 500);
    wait(c->hardReload());
    QCOMPARE(c->comments().size(), n);
    QCOMPARE(c->total(), n);
    QVERIFY(c->holdsNo(n));
    QVERIFY(!c->isLoading());
}

void TestTopicDetail::ensureContainsNoStopsWhenNothingIsAdded()
{
    auto c = open(_small);
    const int n = _board.commentTotal(_small);
    _board.clearRequests();
    wait(c->ensureContainsNo(n)); // held: nothing sent
    QCOMPARE(topicRequests(), 0);

    wait(c->ensureContainsNo(n + 100)); // beyond the board's last comment
    QCOMPARE(topicRequests(), 1);

    _now = _now.addSecs(2);
    _board.growTopic(_small, 4);
    wait(c->ensureContainsNo(n + 3));
    QCOMPARE(topicRequests(), 2);
    QVERIFY(c->holdsNo(n + 3));

    // The next call comes within the throttle: it waits the rest of the second
    // out and goes on, instead of taking the refused delta for the end.
    _board.growTopic(_small, 1);
    _slept = std::chrono::milliseconds(0);
    QVERIFY(wait(c->ensureContainsNo(n + 5)));
    QCOMPARE(topicRequests(), 3);
    QVERIFY(c->holdsNo(n + 5));
    QCOMPARE(_slept, std::chrono::milliseconds(1000));
    QVERIFY(!wait(c->ensureContainsNo(n + 50))); // not on the board: says so
}

// Ctrl+J to 1200 with 500 loaded: two deltas a second apart, the jump lands.
void TestTopicDetail::farJumpTakesSeveralDeltas()
{
    qint64 big = 0;
    for (qint64 id : _board.topicIds())
        if (_board.commentTotal(id) >= 1300 && !_board.isOldTopic(id))
            big = id;
    QVERIFY(big > 0);
    auto c = open(big);
    QCOMPARE(c->maxRemoteNo(), TopicDetailController::kPageLimit);
    QVERIFY(wait(c->ensureContainsNo(1200)));
    QVERIFY(c->holdsNo(1200));
}

void TestTopicDetail::oldTopicRule_data()
{
    QTest::addColumn<QString>("postedAt");
    QTest::addColumn<bool>("old");
    // Now: 2024-03-31 12:00 local.
    QTest::newRow("30 whole days") << QStringLiteral("2024/03/01 23:59") << false;
    QTest::newRow("31 whole days") << QStringLiteral("2024/02/29 08:00") << true;
    QTest::newRow("single digits") << QStringLiteral("2024/2/9") << true;
    QTest::newRow("relative time") << QStringLiteral("3日前") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("not a date") << QStringLiteral("2024/13/45") << false;
    QTest::newRow("future") << QStringLiteral("2025/01/01") << false;
}

void TestTopicDetail::oldTopicRule()
{
    QFETCH(QString, postedAt);
    QFETCH(bool, old);
    const QDateTime now(QDate(2024, 3, 31), QTime(12, 0));
    QCOMPARE(TopicDetailController::isOldPostedAt(postedAt, now), old);
    // Counted from local midnight, in whole days.
    const QDateTime midnight(QDate(2024, 3, 1), QTime(0, 0));
    QVERIFY(!TopicDetailController::isOldPostedAt(QStringLiteral("2024/03/01"), midnight.addDays(31).addMSecs(-1)));
    QVERIFY(TopicDetailController::isOldPostedAt(QStringLiteral("2024/03/01"), midnight.addDays(31)));
}

void TestTopicDetail::sendsOldFlagForOldTopics()
{
    auto c = open(_small, 0, QStringLiteral("2020/01/01 10:00"));
    QCOMPARE(_board.requests(QStringLiteral("/api/topic/")).value(0).path,
             QStringLiteral("/api/topic/%1?old=true").arg(_small));
    _board.growTopic(_small, 1);
    _board.clearRequests();
    QCOMPARE(wait(c->fetchDelta()), 1);
    QVERIFY(_board.requests(QStringLiteral("/api/topic/")).value(0).path.endsWith(QStringLiteral("?old=true")));
}

void TestTopicDetail::clipsAndUserStatus()
{
    auto c = open(_small);
    const int before = clipsUpdateNotifier().value();
    const Comment second = *c->getCommentByNo(2);
    QCOMPARE(c->getUserStatus(2), CommentUserStatus::none);
    c->toggleClip(second, 0);
    QCOMPARE(c->getUserStatus(2), CommentUserStatus::clipped);
    c->toggleClip(*c->getCommentByNo(3), *c->myCommentLabelId());
    QCOMPARE(c->getUserStatus(3), CommentUserStatus::myComment);
    QCOMPARE(clipsUpdateNotifier().value(), before + 2);

    // A new controller reads the clips back.
    auto again = open(_small);
    QCOMPARE(again->getUserStatus(2), CommentUserStatus::clipped);
    QCOMPARE(again->getUserStatus(3), CommentUserStatus::myComment);
    again->toggleClip(*again->getCommentByNo(3), 0); // unclipping ignores the label given
    QVERIFY(!again->isClipped(3));
    QCOMPARE(api_service::getClippedComments().size(), 1);

    // Two views of one topic, and the clips screen, on screen together: each
    // change made elsewhere shows at once, and a view is not told of its own.
    QVERIFY(!c->isClipped(3)); // unclipped in `again`: shown here at once
    int notified = 0;
    const auto sub = c->listen([&] { ++notified; });
    again->toggleClip(*again->getCommentByNo(4), 0);
    QVERIFY(c->isClipped(4));
    QCOMPARE(notified, 1);
    api_service::removeClippedComment(_small, 2); // クリップ removes one
    clipsUpdateNotifier().raise();
    QVERIFY(!c->isClipped(2));
    // The reply check stores a clip's new replies and votes.
    const quint64 revision = c->commentsRevision();
    api_service::updateClippedCommentStats(_small, 4, 40, 3, c->getCommentByNo(4)->anchors, {7, 9, 11});
    clipsUpdateNotifier().raise();
    QCOMPARE(c->getCommentByNo(4)->reverseAnchors, (QList<qint64>{7, 9, 11}));
    QCOMPARE(c->getCommentByNo(4)->plus, 40);
    QVERIFY(c->commentsRevision() != revision);
    const int settled = notified;
    clipsUpdateNotifier().raise(); // nothing changed: no redraw
    QCOMPARE(notified, settled);
}

void TestTopicDetail::disposeFlushesThenGoesQuiet()
{
    auto c = open(_small);
    int notified = 0;
    const auto sub = c->listen([&] { ++notified; });
    CacheService::saveDraft(_small, QStringLiteral("下書き"));
    c->checkDraft();
    c->checkDraft(); // unchanged: no second notification
    QCOMPARE(notified, 1);
    QVERIFY(c->hasDraft());

    c->saveScrollByIndexAndFraction(4, 0.25);
    c->dispose();
    QCOMPARE(Preferences::shared().getInt(PrefKeys::scroll(_small)), std::optional<qint64>(5));
    _board.growTopic(_small, 2);
    QCOMPARE(wait(c->fetchDelta()), 2); // still completes ...
    QCOMPARE(notified, 1);               // ... but announces nothing
    _now = _now.addSecs(2);
    _board.clearRequests();
    wait(c->ensureContainsNo(100000)); // nor asks the board for more
    QCOMPARE(topicRequests(), 0);
}

QTEST_GUILESS_MAIN(TestTopicDetail)
#include "test_topicdetail.moc"
