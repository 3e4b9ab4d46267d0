// api_service against the in-process demo board on loopback, with the
// database in a temporary directory.
#include "board/apiservice.h"
#include "board/appconfig.h"
#include "board/boardconfig.h"
#include "board/http.h"
#include "board/imageloader.h"
#include "core/errors.h"
#include "core/json.h"
#include "storage/appdatabase.h"
#include "storage/notifiers.h"
#include "demoboard.h"
#include "demoenv.h"

#include <QCoroTask>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include "waitfor.h"

using namespace std::chrono_literals;

namespace {

// Tasks run to their end here; a failure is raised again (see waitfor.h).
template <typename T>
T wait(QCoro::Task<T> task)
{
    return testing_support::waitFor(std::move(task));
}

using testing_support::failureOf;

// Reads a JSON string value as a QString, for comparing decoded titles and bodies with the
// expected text.
QString str(const Json &value) { return json::toQString(value.get<std::string>()); }

// Fixtures are written with ' for " to stay readable.
QByteArray body(const char *text) { return QByteArray(text).replace('\'', '"'); }
// Builds fixture JSON directly, for the calls that take parsed input instead of fetching from the
// board.
Json parsed(const char *text) { return json::parse(body(text)); }

// A stored topic row fetched now. Cases seed the database with it to check that a failed fetch
// leaves the row untouched.
TopicsCompanion topicRow(qint64 id, const QString &title, int count)
{
    TopicsCompanion c;
    c.id = id;
    c.title = title;
    c.commentCount = count;
    c.fetchedAt = QDateTime::currentDateTime();
    return c;
}

} // namespace

// Every case gets a fresh database file, while the demo board and its first new topic id are
// shared across cases. Board faults are cleared both before and after each case, and recorded
// requests before it, so no case sees another's setup.
class TestApiService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void cleanup();

    void requestsCommentPagesByTheShortestPath_data();
    void requestsCommentPagesByTheShortestPath();
    void encodesSearchKeywordsAsUriComponents_data();
    void encodesSearchKeywordsAsUriComponents();
    void postsTheMetadataRequest();
    void requestsCommentThreads();

    void rejectsMalformedCommentPagesStoringNothing_data();
    void rejectsMalformedCommentPagesStoringNothing();
    void copiesTheApiBaseOnce();
    void searchAnswerMustBeAnObject();
    void raisesTypedErrors_data();
    void raisesTypedErrors();
    void decodesBodiesByDeclaredCharset_data();
    void decodesBodiesByDeclaredCharset();
    void abandonsSlowRequests_data();
    void abandonsSlowRequests();
    void failsAnswersCutOrTooLarge_data();
    void failsAnswersCutOrTooLarge();
    void capsBodiesAtTheirLimits();
    void requestsEndWithTheirManager();
    void rejectsIntegersOutOfRange_data();
    void rejectsIntegersOutOfRange();
    void anchorsThatNameNoCommentAreDroppedAlone();

    void rateCommentAnswers_data();
    void rateCommentAnswers();
    void rateCommentSendsExactlyItsHeaders();

    void storesFetchedTopicLists();
    void listElementWithoutTitleOnlyUpdatesExistingRows();
    void badListElementStoresNothing();
    void storesCommentPageAndUpdatesTopicRow();
    void commentPageForUnknownTopicCreatesNoTopicRow();
    void advancesViewedTopicsFromMeta_data();
    void advancesViewedTopicsFromMeta();
    void updatesClippedCommentStats();

private:
    QTemporaryDir _dir;
    DemoBoard _board{7};
    // The first of the board's new topic ids, set once in initTestCase and used by most cases.
    qint64 _topic = 0;
    // Numbers the database files per case: db1.sqlite, db2.sqlite and so on.
    int _dbCount = 0;
};

void TestApiService::initTestCase()
{
    QVERIFY(_dir.isValid());
    testing_support::redirectUserDirs(_dir);
    QVERIFY(_board.listen(0) != 0);
    // listen(0) lets the system pick the port; a zero result means the board could not listen, and
    // the run stops here.
    BoardConfig::setShared(testing_support::demoBoardConfig(_board));
    _topic = _board.newTopicIds().value(0);
    // Most cases need at least one topic on the board.
    QVERIFY(_topic > 0);
}

void TestApiService::cleanupTestCase()
{
    // The database must close while the application object still exists.
    AppDatabase::setShared(nullptr);
}

void TestApiService::init()
{
    // A fresh database per case.
    AppDatabase::setShared(std::make_shared<AppDatabase>(_dir.filePath(QStringLiteral("db%1.sqlite").arg(++_dbCount))));
    // The client keeps its own copy of the base. Resetting it after setting the config makes the
    // next request copy this case's base.
    AppConfig::setApiBase(_board.apiBase());
    api_service::resetApiBase();
    _board.clearFaults();
    _board.clearRequests();
}

void TestApiService::cleanup()
{
    _board.clearFaults();
    // Some cases shorten the timeouts or lower the size limits, which are process-wide. Restoring
    // the defaults here keeps those settings out of later cases.
    http::timeouts() = http::Timeouts();
    http::limits() = http::Limits();
}

// The expected tail is the shortest path. Offset 0 with the default limit of 500 adds nothing, and
// a non-zero offset adds only /offset. A limit other than 500 forces /offset/limit even at offset
// 0, and old=true goes into the query.
void TestApiService::requestsCommentPagesByTheShortestPath_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("old");
    QTest::addColumn<QString>("tail");
    QTest::newRow("defaults") << 500 << 0 << false << QString();
    QTest::newRow("offset") << 500 << 500 << false << QStringLiteral("/500");
    QTest::newRow("limit") << 100 << 0 << false << QStringLiteral("/0/100");
    QTest::newRow("both") << 100 << 200 << false << QStringLiteral("/200/100");
    QTest::newRow("old defaults") << 500 << 0 << true << QStringLiteral("?old=true");
    QTest::newRow("old offset") << 500 << 500 << true << QStringLiteral("/500?old=true");
    QTest::newRow("old limit") << 100 << 0 << true << QStringLiteral("/0/100?old=true");
}

void TestApiService::requestsCommentPagesByTheShortestPath()
{
    QFETCH(int, limit);
    QFETCH(int, offset);
    QFETCH(bool, old);
    QFETCH(QString, tail);
    // The page itself is not checked here, only the single GET and its exact path.
    wait(api_service::fetchCommentsWithPagination(_topic, limit, offset, old));
    const auto sent = _board.requests(QStringLiteral("/api/topic/"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].method, QByteArray("GET"));
    QCOMPARE(sent[0].path, QStringLiteral("/api/topic/%1").arg(_topic) + tail);
}

// Keywords are percent-encoded as URI components: UTF-8 bytes and spaces become %XX (a space is
// %20, never +). The marks -_.!~*'() stay as they are, and / ? & # % + are escaped so the keyword
// stays one path segment. Page 0 and page 1 add no segment, while page 2 adds /2.
void TestApiService::encodesSearchKeywordsAsUriComponents_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("path");
    QTest::newRow("space, page 1") << QStringLiteral("猫 犬") << 1 << QStringLiteral("/api/search/%E7%8C%AB%20%E7%8A%AC");
    QTest::newRow("page 2") << QStringLiteral("a b") << 2 << QStringLiteral("/api/search/a%20b/2");
    QTest::newRow("page 0 adds nothing") << QStringLiteral("x") << 0 << QStringLiteral("/api/search/x");
    QTest::newRow("marks kept") << QStringLiteral("-_.!~*'()") << 1 << QStringLiteral("/api/search/-_.!~*'()");
    QTest::newRow("delimiters escaped") << QStringLiteral("a/b?c&d#e%f+g") << 1
                                        << QStringLiteral("/api/search/a%2Fb%3Fc%26d%23e%25f%2Bg");
}

void TestApiService::encodesSearchKeywordsAsUriComponents()
{
    QFETCH(QString, keyword);
    QFETCH(int, page);
    QFETCH(QString, path);
    // The board's answer does not matter here; the request does.
    _board.answerCustom(QStringLiteral("/api/search"), QByteArrayLiteral("{\"topics\":[],\"total_count\":0}"),
                        QByteArrayLiteral("application/json"));
    const Json result = wait(api_service::searchTopics(keyword, page));
    // The canned total_count of 0 comes back, so the answer was parsed and returned unchanged.
    QCOMPARE(result.value("total_count", -1), 0);
    const auto sent = _board.requests(QStringLiteral("/api/search"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].path, path);
}

void TestApiService::postsTheMetadataRequest()
{
    const Json meta = wait(api_service::fetchTopicMeta(_topic));
    QCOMPARE(meta.value("id", qint64(0)), _topic);
    const auto sent = _board.requests(QStringLiteral("/api/topics/meta"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].method, QByteArray("POST"));
    QCOMPARE(sent[0].header("Content-Type"), QByteArray("application/json"));
    // The exact bytes are compared, so the key order and the absence of spaces in the body are
    // part of the request format.
    QCOMPARE(sent[0].body, QStringLiteral("{\"ids\":[%1],\"offset\":0,\"limit\":1}").arg(_topic).toUtf8());

    // An empty topics list and an object with no topics key both fail with the same message naming
    // the id. A 502 status gets its own message carrying the status.
    _board.answerCustom(QStringLiteral("/api/topics/meta"), QByteArrayLiteral("{\"topics\":[]}"),
                        QByteArrayLiteral("application/json"));
    QCOMPARE(failureOf([&] { wait(api_service::fetchTopicMeta(_topic)); }),
             QStringLiteral("Exception: fetchTopicMeta empty result for id=%1").arg(_topic));
    _board.answerCustom(QStringLiteral("/api/topics/meta"), QByteArrayLiteral("{}"), QByteArrayLiteral("application/json"));
    QCOMPARE(failureOf([&] { wait(api_service::fetchTopicMeta(_topic)); }),
             QStringLiteral("Exception: fetchTopicMeta empty result for id=%1").arg(_topic));
    _board.failWithStatus(QStringLiteral("/api/topics/meta"), 502);
    QCOMPARE(failureOf([&] { wait(api_service::fetchTopicMeta(_topic)); }),
             QStringLiteral("Exception: fetchTopicMeta failed: 502"));
}

void TestApiService::requestsCommentThreads()
{
    // Thread number 3 of the topic goes into the path as /api/comment/<topic>/3.
    const Json thread = wait(api_service::fetchCommentThread(_topic, 3));
    QVERIFY(thread.is_object());
    const auto sent = _board.requests(QStringLiteral("/api/comment/"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].path, QStringLiteral("/api/comment/%1/3").arg(_topic));
}

// Each row breaks one field. The last two rows fix the order of the checks: comments, then total,
// then title. When several fields are bad, only the first in that order is reported.
void TestApiService::rejectsMalformedCommentPagesStoringNothing_data()
{
    const QString comments = QStringLiteral("コメントレスポンスの comments が配列ではありません。");
    const QString total = QStringLiteral("コメントレスポンスの total が0以上の整数ではありません。");
    const QString title = QStringLiteral("コメントレスポンスの title が空または文字列ではありません。");
    const QString one = QStringLiteral("{\"no\":1,\"body\":\"a\"}");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("failure");
    QTest::newRow("comments object") << QStringLiteral("{\"comments\":{},\"total\":1,\"title\":\"t\"}") << comments;
    QTest::newRow("comments missing") << QStringLiteral("{\"total\":1,\"title\":\"t\"}") << comments;
    QTest::newRow("total -1") << QStringLiteral("{\"comments\":[%1],\"total\":-1,\"title\":\"t\"}").arg(one) << total;
    QTest::newRow("total text") << QStringLiteral("{\"comments\":[%1],\"total\":\"10\",\"title\":\"t\"}").arg(one) << total;
    QTest::newRow("total real") << QStringLiteral("{\"comments\":[%1],\"total\":10.0,\"title\":\"t\"}").arg(one) << total;
    QTest::newRow("total null") << QStringLiteral("{\"comments\":[%1],\"total\":null,\"title\":\"t\"}").arg(one) << total;
    // A title made only of a space, an ideographic space and a newline counts as blank.
    QTest::newRow("title blank") << QStringLiteral("{\"comments\":[%1],\"total\":1,\"title\":\" \\u3000\\n\"}").arg(one) << title;
    QTest::newRow("title number") << QStringLiteral("{\"comments\":[%1],\"total\":1,\"title\":5}").arg(one) << title;
    QTest::newRow("title missing") << QStringLiteral("{\"comments\":[%1],\"total\":1}").arg(one) << title;
    QTest::newRow("comments checked first") << QStringLiteral("{\"comments\":null,\"total\":-1}") << comments;
    QTest::newRow("total before title") << QStringLiteral("{\"comments\":[],\"total\":\"1\",\"title\":\"\"}") << total;
}

void TestApiService::rejectsMalformedCommentPagesStoringNothing()
{
    QFETCH(QString, body);
    QFETCH(QString, failure);
    // The seeded row (title "stored", count 3) lets the case show that a rejected page changes
    // nothing. No comments are written, the row keeps its title and count, and no history update
    // is announced.
    AppDatabase::shared().upsertTopics({topicRow(_topic, QStringLiteral("stored"), 3)});
    // The notifier's value is compared before and after the call; an unchanged value means no
    // update was announced.
    const int raised = historyUpdateNotifier().value();
    _board.answerCustom(QStringLiteral("/api/topic/"), body.toUtf8(), QByteArrayLiteral("application/json"));
    QCOMPARE(failureOf([&] { wait(api_service::fetchCommentsWithPagination(_topic)); }),
             QStringLiteral("FormatException: ") + failure);
    QVERIFY(!AppDatabase::shared().hasCommentsForTopic(_topic));
    QCOMPARE(AppDatabase::shared().getTopic(_topic)->title, QStringLiteral("stored"));
    QCOMPARE(AppDatabase::shared().getTopic(_topic)->commentCount, 3);
    QCOMPARE(historyUpdateNotifier().value(), raised);
}

void TestApiService::copiesTheApiBaseOnce()
{
    // Before start-up assigned a base, a request fails loudly instead of using "".
    AppConfig::resetApiBase();
    // With no base configured, the call fails as a StateError before any request reaches the
    // board.
    QCOMPARE(failureOf([] { wait(api_service::fetchNewTopicsWithCache()); }).left(11), QStringLiteral("StateError:"));
    QCOMPARE(_board.requests().size(), 0);

    AppConfig::setApiBase(_board.apiBase());
    wait(api_service::fetchNewTopicsWithCache());
    // Clearing the config after the first successful request does not reach the client: both
    // requests land on the board. Only resetApiBase makes the client read the config again, which
    // is now empty, so the next call fails naming /topics/new.
    AppConfig::setApiBase(QString()); // later changes are not seen by the client
    wait(api_service::fetchPopularTopicsWithCache());
    QCOMPARE(_board.requests(QStringLiteral("/api/topics/")).size(), 2);
    api_service::resetApiBase();
    QCOMPARE(failureOf([] { wait(api_service::fetchNewTopicsWithCache()); }),
             QStringLiteral("StateError: API URLが空または不正です: /topics/new"));
}

// A search answer that is a JSON array and a thread answer that is a bare JSON string are both
// refused by type, not by format.
void TestApiService::searchAnswerMustBeAnObject()
{
    _board.answerCustom(QStringLiteral("/api/search"), QByteArrayLiteral("[]"), QByteArrayLiteral("application/json"));
    QCOMPARE(failureOf([] { wait(api_service::searchTopics(QStringLiteral("x"))); }).left(10), QStringLiteral("TypeError:"));
    _board.answerCustom(QStringLiteral("/api/comment/"), QByteArrayLiteral("\"comments\""), QByteArrayLiteral("application/json"));
    QCOMPARE(failureOf([&] { wait(api_service::fetchCommentThread(_topic, 1)); }).left(10), QStringLiteral("TypeError:"));
}

void TestApiService::raisesTypedErrors_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // empty: any text
    // HTTP error statuses become a plain Exception whose message carries the status.
    QTest::newRow("server error") << QStringLiteral("500") << QStringLiteral("Exception") << QStringLiteral("API Error: 500");
    QTest::newRow("not found") << QStringLiteral("404") << QStringLiteral("Exception") << QStringLiteral("API Error: 404");
    QTest::newRow("object for a list") << QStringLiteral("wrongType") << QStringLiteral("TypeError") << QString();
    QTest::newRow("cut-off JSON") << QStringLiteral("malformed") << QStringLiteral("FormatException") << QString();
    QTest::newRow("empty body") << QStringLiteral("empty") << QStringLiteral("FormatException") << QString();
    QTest::newRow("dropped") << QStringLiteral("drop") << QStringLiteral("Exception") << QString();
    QTest::newRow("empty base") << QStringLiteral("noBase") << QStringLiteral("StateError")
                                << QStringLiteral("API URLが空または不正です: /topics/new");
    QTest::newRow("base without host") << QStringLiteral("hostless") << QStringLiteral("StateError")
                                       << QStringLiteral("API URLが空または不正です: file:///topics/new");
}

void TestApiService::raisesTypedErrors()
{
    QFETCH(QString, fault);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const QString path = QStringLiteral("/api/topics/new");
    if (fault == QLatin1String("wrongType"))
        _board.answerWrongType(path);
    else if (fault == QLatin1String("malformed"))
        _board.answerMalformed(path);
    else if (fault == QLatin1String("empty"))
        _board.answerEmpty(path);
    else if (fault == QLatin1String("drop"))
        _board.dropConnection(path);
    else if (fault == QLatin1String("noBase"))
        AppConfig::setApiBase(QString());
    else if (fault == QLatin1String("hostless"))
        AppConfig::setApiBase(QStringLiteral("file://"));
    else
        _board.failWithStatus(path, fault.toInt());

    // display stays empty unless a LumieError is caught, so the QVERIFY2 below fails when the call
    // succeeds.
    QString display;
    try {
        wait(api_service::fetchNewTopicsWithCache());
    } catch (const LumieError &e) {
        QCOMPARE(e.kind(), kind);
        display = e.display();
        if (!message.isEmpty())
            QCOMPARE(e.message(), message);
    }
    QVERIFY2(!display.isEmpty(), "the call should have failed");
}

// The charset parameter of Content-Type decides the decoding. Without one, JSON is read as UTF-8
// and any other type as Latin-1, so UTF-8 bytes under text/html come out as two Latin-1 characters
// each. A quoted charset value with no space after the semicolon is also accepted.
void TestApiService::decodesBodiesByDeclaredCharset_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("text");
    const QByteArray utf8 = QStringLiteral("[\"ルミエ é\"]").toUtf8();
    QTest::newRow("JSON without charset is UTF-8") << utf8 << QByteArray("application/json") << QStringLiteral("ルミエ é");
    QTest::newRow("other types without charset are Latin-1")
        << QByteArray("[\"\xe9\"]") << QByteArray("text/plain") << QStringLiteral("é");
    QTest::newRow("UTF-8 read as Latin-1 when undeclared")
        << QByteArray("[\"\xc3\xa9\"]") << QByteArray("text/html") << QStringLiteral("Ã©");
    QTest::newRow("declared UTF-8") << utf8 << QByteArray("text/plain; charset=utf-8") << QStringLiteral("ルミエ é");
    QTest::newRow("declared Shift_JIS") << QByteArray("[\"\x83\x8b\x83\x7e\x83\x47\"]")
                                        << QByteArray("application/json; charset=Shift_JIS") << QStringLiteral("ルミエ");
    QTest::newRow("quoted EUC-JP") << QByteArray("[\"\xa5\xeb\xa5\xdf\xa5\xa8\"]")
                                   << QByteArray("application/json;charset=\"euc-jp\"") << QStringLiteral("ルミエ");
}

void TestApiService::decodesBodiesByDeclaredCharset()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, text);
    _board.answerCustom(QStringLiteral("/api/topics/popular"), body, contentType);
    // _fetchList is called on its own so that only the decoding is exercised, with the URL built
    // from the client's current base.
    const Json list = wait(api_service::_fetchList(api_service::apiBase() + QStringLiteral("/topics/popular")));
    QCOMPARE(str(list.at(0)), text);
}

// The list GET and the comment page share the API timeout and its message; the metadata POST has
// its own timeout and message.
void TestApiService::abandonsSlowRequests_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("failure");
    QTest::newRow("API GET") << QStringLiteral("list") << QStringLiteral("Exception: タイムアウト: API応答がありません");
    QTest::newRow("comment page") << QStringLiteral("page") << QStringLiteral("Exception: タイムアウト: API応答がありません");
    QTest::newRow("metadata POST") << QStringLiteral("meta") << QStringLiteral("Exception: タイムアウト: 30秒以内に応答なし");
}

void TestApiService::abandonsSlowRequests()
{
    QFETCH(QString, operation);
    QFETCH(QString, failure);
    http::timeouts().api = 150ms;
    http::timeouts().meta = 150ms;
    // The 5000 ms delay is far longer than the 150 ms timeouts, so the client always gives up
    // first.
    _board.delayResponses(QStringLiteral("/api/"), 5000);
    const QString error = failureOf([&] {
        if (operation == QLatin1String("list"))
            wait(api_service::fetchNewTopicsWithCache());
        else if (operation == QLatin1String("page"))
            wait(api_service::fetchCommentsWithPagination(_topic));
        else
            wait(api_service::fetchTopicMeta(_topic));
    });
    QCOMPARE(error, failure);
    // A page that timed out stores no comments.
    QVERIFY(!AppDatabase::shared().hasCommentsForTopic(_topic));
}

// Every operation is tried with a body cut in half, a body cut after one byte, and a body one byte
// over the limit. Only the oversize case has a fixed message, where the 64 KiB limit is shown in
// MB: 65536 / 1048576 = 0.0625.
void TestApiService::failsAnswersCutOrTooLarge_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("failure"); // empty: any failure of kind Exception
    for (const char *op : {"list", "page", "meta", "thread"}) {
        QTest::addRow("%s cut in half", op) << QString::fromLatin1(op) << QStringLiteral("half") << QString();
        QTest::addRow("%s cut after one byte", op) << QString::fromLatin1(op) << QStringLiteral("one") << QString();
        QTest::addRow("%s too large", op) << QString::fromLatin1(op) << QStringLiteral("large")
                                          << QStringLiteral("Exception: 応答が大きすぎます（上限 0.0625 MB）");
    }
}

void TestApiService::failsAnswersCutOrTooLarge()
{
    QFETCH(QString, operation);
    QFETCH(QString, fault);
    QFETCH(QString, failure);
    // The board path serving each operation. The page and the thread are matched by prefix, since
    // the topic id follows.
    const QString path = operation == QLatin1String("list")   ? QStringLiteral("/api/topics/new")
                         : operation == QLatin1String("page") ? QStringLiteral("/api/topic/")
                         : operation == QLatin1String("meta") ? QStringLiteral("/api/topics/meta")
                                                              : QStringLiteral("/api/comment/");
    if (fault == QLatin1String("large")) {
        // The limit is lowered to 64 KiB so the oversized answer stays small; cleanup restores the
        // shipped limit.
        http::limits().api = 64 * 1024;
        _board.answerOversize(path, http::limits().api + 1); // still valid JSON: only its size is wrong
    }
    else
        _board.cutBody(path, fault == QLatin1String("one") ? 1 : 0);
    const QString error = failureOf([&] {
        if (operation == QLatin1String("list"))
            wait(api_service::fetchNewTopicsWithCache());
        else if (operation == QLatin1String("page"))
            wait(api_service::fetchCommentsWithPagination(_topic));
        else if (operation == QLatin1String("meta"))
            wait(api_service::fetchTopicMeta(_topic));
        else
            wait(api_service::fetchCommentThread(_topic, 1));
    });
    // A network failure, never a JSON error about half a body.
    QVERIFY2(error.startsWith(QStringLiteral("Exception: ")), qPrintable(error));
    if (!failure.isEmpty())
        QCOMPARE(error, failure);
    // No operation that failed this way writes comments or a topic row.
    QVERIFY(!AppDatabase::shared().hasCommentsForTopic(_topic));
    QVERIFY(!AppDatabase::shared().getTopic(_topic).has_value());
}

// At the shipped limit, 33554432 bytes (32 × 1024 × 1024) are read and one byte more is refused.
// This case runs with the default limits, because cleanup resets them after every case.
void TestApiService::capsBodiesAtTheirLimits()
{
    // The shipped limit: 32 MB of a valid list fails; the same list just under it is read.
    const QString path = QStringLiteral("/api/topics/popular");
    _board.answerOversize(path, 32LL * 1024 * 1024 + 1);
    QCOMPARE(failureOf([] { wait(api_service::fetchPopularTopicsWithCache()); }),
             QStringLiteral("Exception: 応答が大きすぎます（上限 32 MB）"));
    // The refused list stores none of its topics.
    QVERIFY(!AppDatabase::shared().getTopic(_board.topicIds().value(0)).has_value());
    _board.answerOversize(path, 32LL * 1024 * 1024);
    // The same list at exactly the limit is read and returns its elements.
    QVERIFY(!wait(api_service::fetchPopularTopicsWithCache()).empty());
}

// Counts, totals and comment numbers are bounded by 9223372036854775807, so 9223372036854775808 is
// refused. Votes are bounded by 2147483647 and must not be negative. An anchor list with a text
// element is a TypeError about the whole array, not a range error.
void TestApiService::rejectsIntegersOutOfRange_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("failure");
    const QByteArray comment = body("'no':1,'body':'b'");
    // Counts, totals and comment numbers are kept as 64-bit: only what the
    // store cannot keep is refused.
    QTest::newRow("list count past int64") << QStringLiteral("/api/topics/new")
                                           << body("[{'id':5,'title':'t','comments':9223372036854775808}]")
                                           << QStringLiteral("FormatException: \"comments\" is out of range (0 to 9223372036854775807): 9223372036854775808");
    // Zero is the lower bound, so a count of -1 is out of range rather than dropped.
    QTest::newRow("negative list count") << QStringLiteral("/api/topics/new") << body("[{'id':5,'title':'t','comments':-1}]")
                                         << QStringLiteral("FormatException: \"comments\" is out of range (0 to 9223372036854775807): -1");
    // A total too large to keep is said to be out of range, not to be no integer.
    QTest::newRow("page total past int64") << QStringLiteral("/api/topic/")
                                           << body("{'comments':[],'total':18446744073709551615,'title':'t'}")
                                           << QStringLiteral("FormatException: \"total\" is out of range (0 to 9223372036854775807): 18446744073709551615");
    QTest::newRow("comment number past int64") << QStringLiteral("/api/topic/")
                                               << body("{'comments':[{'no':9223372036854775808,'body':'b'}],'total':1,'title':'t'}")
                                               << QStringLiteral("FormatException: \"no\" is out of range (0 to 9223372036854775807): 9223372036854775808");
    QTest::newRow("negative votes") << QStringLiteral("/api/topic/")
                                    << body("{'comments':[{'no':1,'body':'b','minus':-4}],'total':1,'title':'t'}")
                                    << QStringLiteral("FormatException: \"minus\" is out of range (0 to 2147483647): -4");
    QTest::newRow("anchor as text") << QStringLiteral("/api/topic/")
                                    << body("{'comments':[{'no':1,'body':'b','anchors':[2,'3']}],'total':1,'title':'t'}")
                                    << QStringLiteral("TypeError: \"anchors\" must be an array of integers, got array");
}

// An anchor that cannot name a comment (negative, past 64 bits) goes on its
// own: the page, its other anchors and every later fetch of newer comments
// stay. Numbers past 32 bits name comments the store keeps, and stay.
void TestApiService::anchorsThatNameNoCommentAreDroppedAlone()
{
    // The first comment keeps anchor 99999999999, which is past 32 bits but within 64, and loses
    // -2. The second keeps 1 and 2147483648. Its reverse anchor 18446744073709551615 is dropped,
    // while 1 stays.
    _board.answerCustom(QStringLiteral("/api/topic/"),
                        body("{'comments':[{'no':1,'body':'a','anchors':[99999999999,-2]},"
                             "{'no':2,'body':'b','anchors':[1,2147483648],'reverse_anchors':[18446744073709551615,1]}],"
                             "'total':2,'title':'t'}"),
                        "application/json");
    // Topic 5 has no stored row; the page still comes back with both comments and stores them.
    const Json page = wait(api_service::fetchCommentsWithPagination(5));
    QCOMPARE(page["comments"].size(), size_t(2));
    const auto first = AppDatabase::shared().getComment(5, 1);
    const auto second = AppDatabase::shared().getComment(5, 2);
    QVERIFY(first && second);
    QCOMPARE(first->anchors, QList<qint64>{99999999999LL});
    QCOMPARE(second->anchors, (QList<qint64>{1, 2147483648LL}));
    QCOMPARE(second->reverseAnchors, QList<qint64>{1});
    // The same anchors are dropped when the returned JSON is decoded with Comment::fromJson, not
    // only in the stored rows.
    const Comment decoded = Comment::fromJson(page["comments"][1]);
    QCOMPARE(decoded.anchors, (QList<qint64>{1, 2147483648LL}));
    QCOMPARE(decoded.reverseAnchors, QList<qint64>{1});

    // A list's count past 32 bits is kept as it came.
    _board.answerCustom(QStringLiteral("/api/topics/new"), body("[{'id':5,'title':'t','comments':3000000000}]"),
                        "application/json");
    wait(api_service::fetchNewTopicsWithCache());
    // value_or supplies a default entry, so a missing row fails the comparison instead of
    // dereferencing nothing.
    QCOMPARE(AppDatabase::shared().getTopic(5).value_or(TopicEntry()).commentCount, 3000000000LL);
}

void TestApiService::rejectsIntegersOutOfRange()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, answer);
    QFETCH(QString, failure);
    // The row seeded with title "before" and count 3 must survive every refused answer unchanged,
    // and no comments may be stored.
    AppDatabase::shared().upsertTopics({topicRow(5, QStringLiteral("before"), 3)});
    _board.answerCustom(path, answer, "application/json");
    QCOMPARE(failureOf([&] {
                 // Only the list path ends in /new; every other row goes through the comment page
                 // of topic 5.
                 if (path.endsWith(QLatin1String("/new")))
                     wait(api_service::fetchNewTopicsWithCache());
                 else
                     wait(api_service::fetchCommentsWithPagination(5));
             }),
             failure);
    const auto row = AppDatabase::shared().getTopic(5);
    QVERIFY(row.has_value());
    QCOMPARE(row->title, QStringLiteral("before"));
    QCOMPARE(row->commentCount, 3);
    QVERIFY(!AppDatabase::shared().hasCommentsForTopic(5));
}

// A 200 counts as accepted when its body is empty, is not JSON, is a JSON array, or is an object
// whose result is boolean true. result false, a missing result or the text "true" refuses, as do a
// 403, a dropped connection and a body cut short.
void TestApiService::rateCommentAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body"); // "drop": close the connection
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("200 empty") << 200 << QByteArray() << QByteArray("text/plain") << true;
    QTest::newRow("result true") << 200 << QByteArray("{\"result\":true}") << QByteArray("application/json") << true;
    QTest::newRow("result false") << 200 << QByteArray("{\"result\":false}") << QByteArray("application/json") << false;
    QTest::newRow("result missing") << 200 << QByteArray("{}") << QByteArray("application/json") << false;
    QTest::newRow("result text") << 200 << QByteArray("{\"result\":\"true\"}") << QByteArray("application/json") << false;
    QTest::newRow("not JSON") << 200 << QByteArray("<html>ok</html>") << QByteArray("text/html") << true;
    QTest::newRow("JSON array") << 200 << QByteArray("[false]") << QByteArray("application/json") << true;
    QTest::newRow("403") << 403 << QByteArray("{\"result\":true}") << QByteArray("application/json") << false;
    QTest::newRow("dropped") << 200 << QByteArray("drop") << QByteArray() << false;
    // The board's own {"result":true} cut in half reads as a page, which would count.
    QTest::newRow("cut after the status") << 200 << QByteArray("cut") << QByteArray() << false;
}

void TestApiService::rateCommentAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(bool, accepted);
    const QString path = QStringLiteral("/topics/post_value");
    // "drop" and "cut" in the body column are markers for board faults, not bodies to send.
    if (body == "drop")
        _board.dropConnection(path);
    else if (body == "cut")
        _board.cutBody(path);
    else if (body.isEmpty())
        _board.setFault(path, DemoFault{status, 0, DemoFault::Body::empty, {}, {}, -1, 0, {}});
    else
        _board.answerCustom(path, body, contentType, status);
    // Comment identifier vbox5 is rated with value 1; the returned bool must match the row.
    QCOMPARE(wait(api_service::rateComment(_topic, QStringLiteral("vbox5"), 1)), accepted);
}

void TestApiService::rateCommentSendsExactlyItsHeaders()
{
    wait(api_service::rateComment(_topic, QStringLiteral("vbox12"), 0));
    // An identifier with query delimiters stays one value.
    wait(api_service::rateComment(_topic, QStringLiteral("vbox1&value=1"), 0));
    const auto sent = _board.requests(QStringLiteral("/topics/post_value"));
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].method, QByteArray("GET"));
    // The query order is value, topic_id, then comment_id.
    QCOMPARE(sent[0].path, QStringLiteral("/topics/post_value?value=0&topic_id=%1&comment_id=vbox12").arg(_topic));
    QCOMPARE(sent[0].header("accept"), QByteArray("application/json, text/plain, */*"));
    QCOMPARE(sent[0].header("user-agent"),
             QByteArray("Mozilla/5.0 (Linux; Android) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/141.0.0.0 Safari/537.36"));
    // User-agent headers are counted case-insensitively; exactly one may be sent, so no second
    // agent header appears beside the one set.
    int userAgents = 0;
    for (const auto &[name, value] : sent[0].headers)
        userAgents += name.compare("user-agent", Qt::CaseInsensitive) == 0 ? 1 : 0;
    QCOMPARE(userAgents, 1);
    // The board set a cookie with the first answer; it is never sent back.
    QVERIFY(!sent[0].hasHeader("cookie"));
    QVERIFY(!sent[1].hasHeader("cookie"));
    // The identifier is percent-encoded, so & and = become %26 and %3D and the identifier stays
    // one comment_id value.
    QCOMPARE(sent[1].path, QStringLiteral("/topics/post_value?value=0&topic_id=%1&comment_id=vbox1%26value%3D1").arg(_topic));
}

void TestApiService::storesFetchedTopicLists()
{
    // The stored row matches the first element's id, title and count. lastViewedAt stays unset,
    // because fetching a list marks nothing as viewed.
    const Json list = wait(api_service::fetchNewTopicsWithCache());
    QVERIFY(list.is_array() && !list.empty());
    const Json &first = list.at(0);
    const auto row = AppDatabase::shared().getTopic(first.at("id").get<qint64>());
    QVERIFY(row.has_value());
    QCOMPARE(row->title, str(first.at("title")));
    QCOMPARE(row->commentCount, first.value("comments", 0));
    QVERIFY(!row->lastViewedAt.has_value());

    const Json popular = wait(api_service::fetchPopularTopicsWithCache());
    QVERIFY(popular.is_array());
    // The popular list is fetched with exactly one request.
    QCOMPARE(_board.requests(QStringLiteral("/api/topics/popular")).size(), 1);
}

void TestApiService::listElementWithoutTitleOnlyUpdatesExistingRows()
{
    AppDatabase &db = AppDatabase::shared();
    db.upsertTopics({topicRow(2, QStringLiteral("viewed"), 5)});
    // Topic 2 is stored and viewed with a posted time; the list below must not overwrite that time
    // or clear the viewed mark.
    db.markTopicAsViewed(2, 5, QStringLiteral("2025/01/02 03:04"), QStringLiteral("viewed"));
    const auto viewedAt = db.getTopic(2)->lastViewedAt;

    const Json list = parsed("[{'id': 1, 'title': '新しい', 'comments': null, 'posted_at': '2025/01/01 00:00', 'thumb': null},"
                             " {'id': 2, 'comments': 9, 'posted_at': null, 'thumb': 'https://img.example/t.jpg'},"
                             " {'id': 3, 'comments': 4}]");
    // Topic 1 has a title and is stored even with a null count, which becomes 0. Topic 2 has no
    // title, so it only updates the row that exists: new count and thumbnail, same title. Topic 3
    // has no title and no row, so it is skipped.
    api_service::_upsertTopicsFromApi(list);

    const auto one = db.getTopic(1);
    QVERIFY(one.has_value());
    QCOMPARE(one->title, QStringLiteral("新しい"));
    QCOMPARE(one->commentCount, 0);
    QCOMPARE(one->postedAt, std::optional<QString>(QStringLiteral("2025/01/01 00:00")));
    const auto two = db.getTopic(2);
    QCOMPARE(two->title, QStringLiteral("viewed"));
    QCOMPARE(two->commentCount, 9);
    QCOMPARE(two->postedAt, std::optional<QString>(QStringLiteral("2025/01/02 03:04"))); // null leaves it
    QCOMPARE(two->thumbnail, std::optional<QString>(QStringLiteral("https://img.example/t.jpg")));
    QCOMPARE(two->lastViewedAt, viewedAt);
    QVERIFY(!db.getTopic(3).has_value());

    // An empty array stores nothing and raises nothing.
    api_service::_upsertTopicsFromApi(Json::array()); // nothing to do, no failure
}

void TestApiService::badListElementStoresNothing()
{
    // One wrongly typed element fails the list before anything is written.
    const Json list = parsed("[{'id': 1, 'title': 'ok'}, {'id': '2', 'title': 'bad'}]");
    QCOMPARE(failureOf([&] { api_service::_upsertTopicsFromApi(list); }).left(10), QStringLiteral("TypeError:"));
    QVERIFY(!AppDatabase::shared().getTopic(1).has_value());
    // A title that is a number fails as well, with any error text.
    const Json untitled = parsed("[{'id': 1, 'title': 5}]");
    QVERIFY(!failureOf([&] { api_service::_upsertTopicsFromApi(untitled); }).isEmpty());
}

void TestApiService::storesCommentPageAndUpdatesTopicRow()
{
    AppDatabase &db = AppDatabase::shared();
    db.upsertTopics({topicRow(_topic, QStringLiteral("old title"), 1)});
    // A viewed row with no posted time; the page fetch below must keep the viewed time while it
    // updates the title and count.
    db.markTopicAsViewed(_topic, 1, std::nullopt, QStringLiteral("old title"));
    const auto viewedAt = db.getTopic(_topic)->lastViewedAt;
    const int raised = historyUpdateNotifier().value();

    const Json page = wait(api_service::fetchCommentsWithPagination(_topic, 100));
    // A stored page announces exactly one history update.
    QCOMPARE(historyUpdateNotifier().value(), raised + 1);
    QStringList keys;
    for (const auto &item : page.items())
        keys << QString::fromStdString(item.key());
    // Keys are compared in order: the answer's fields first, then offset and limit added by the
    // client with the values requested.
    QCOMPARE(keys, QStringList({"comments", "total", "posted_at", "thumb", "title", "offset", "limit"}));
    QCOMPARE(page.at("offset").get<int>(), 0);
    QCOMPARE(page.at("limit").get<int>(), 100);
    const qint64 total = page.at("total").get<qint64>();
    QCOMPARE(total, qint64(_board.commentTotal(_topic)));

    const auto row = db.getTopic(_topic);
    QCOMPARE(row->title, _board.topicTitle(_topic));
    // The stored count is taken from the page total, not from the number of comments in this page.
    QCOMPARE(row->commentCount, int(total));
    QCOMPARE(row->lastViewedAt, viewedAt);
    const auto stored = db.getCommentsForTopic(_topic);
    QCOMPARE(stored.size(), qsizetype(page.at("comments").size()));
    QCOMPARE(stored.first().body, str(page.at("comments").at(0).at("body")));
}

void TestApiService::commentPageForUnknownTopicCreatesNoTopicRow()
{
    // Topic 424242 is unknown. Its comments are stored, but no topic row is created.
    _board.answerCustom(QStringLiteral("/api/topic/"),
                        body("{'comments':[{'no':1,'body':'一','name':null,'plus':null,'anchors':null},"
                             "{'no':2,'body':'二','name':'','anchors':[1],'image_url':'https://i.example/a.png'}],"
                             "'total':2,'title':'題','posted_at':null,'thumb':null}"),
                        QByteArrayLiteral("application/json"));
    const Json page = wait(api_service::fetchCommentsWithPagination(424242));
    // A null posted_at comes back as an empty string, while a null thumb stays null.
    QCOMPARE(str(page.at("posted_at")), QString());
    QVERIFY(page.at("thumb").is_null());
    AppDatabase &db = AppDatabase::shared();
    QVERIFY(!db.getTopic(424242).has_value());
    const auto stored = db.getCommentsForTopic(424242);
    QCOMPARE(stored.size(), 2);
    // A null name stays absent in storage, and an empty name stays an empty string.
    QCOMPARE(stored[0].name, std::optional<QString>()); // no "匿名" default in the database
    QCOMPARE(stored[1].name, std::optional<QString>(QString()));
    QCOMPARE(stored[1].anchors, QList<qint64>({1}));
    QCOMPARE(stored[1].imageUrl, std::optional<QString>(QStringLiteral("https://i.example/a.png")));

    // An element without "no" fails the page; the earlier element is not stored either.
    _board.answerCustom(QStringLiteral("/api/topic/"),
                        body("{'comments':[{'no':1,'body':'a'},{'body':'b'}],'total':2,'title':'t'}"),
                        QByteArrayLiteral("application/json"));
    QCOMPARE(failureOf([&] { wait(api_service::fetchCommentsWithPagination(5151)); }).left(10), QStringLiteral("TypeError:"));
    QVERIFY(!db.hasCommentsForTopic(5151));
}

// The count advances only when the topic is stored, has been viewed, and the meta total is higher
// than the stored count. A lower, equal or null total changes nothing. A countAfter of -1 marks
// the row with no stored topic, where no count is read.
void TestApiService::advancesViewedTopicsFromMeta_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("viewed");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("total"); // JSON
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<int>("countAfter");
    QTest::newRow("not stored") << false << false << 0 << QStringLiteral("130") << false << -1;
    QTest::newRow("stored, not viewed") << true << false << 100 << QStringLiteral("130") << false << 100;
    QTest::newRow("lower total") << true << true << 120 << QStringLiteral("118") << false << 120;
    QTest::newRow("same total") << true << true << 120 << QStringLiteral("120") << false << 120;
    QTest::newRow("null total") << true << true << 120 << QStringLiteral("null") << false << 120;
    QTest::newRow("higher total") << true << true << 100 << QStringLiteral("130") << true << 130;
}

void TestApiService::advancesViewedTopicsFromMeta()
{
    QFETCH(bool, stored);
    QFETCH(bool, viewed);
    QFETCH(int, count);
    QFETCH(QString, total);
    QFETCH(bool, advanced);
    QFETCH(int, countAfter);
    AppDatabase &db = AppDatabase::shared();
    if (stored)
        db.upsertTopics({topicRow(77, QStringLiteral("t"), count)});
    if (viewed)
        db.markTopicAsViewed(77, count, QStringLiteral("2025/01/01 00:00"), QStringLiteral("t"));
    const int raised = historyUpdateNotifier().value();
    // The total's text replaces %1 as raw JSON, which lets the null row insert the null literal.
    const Json meta = json::parse(body("{'id':77,'total':%1,'posted_at':null,'thumb':'https://i.example/n.jpg','title':'x'}")
                                      .replace("%1", total.toUtf8()));
    // The return value tells whether the row advanced, and the notifier rises once only in that
    // case.
    QCOMPARE(api_service::updateWatchedTopicFromMeta(meta), advanced);
    QCOMPARE(historyUpdateNotifier().value(), raised + (advanced ? 1 : 0));
    const auto row = db.getTopic(77);
    QCOMPARE(row.has_value(), stored);
    if (!row)
        return;
    QCOMPARE(row->commentCount, countAfter);
    // The title stays as stored even though the meta says "x". The thumbnail is written only when
    // the row advances, and the viewed row keeps its posted time.
    QCOMPARE(row->title, QStringLiteral("t"));
    QCOMPARE(row->thumbnail.has_value(), advanced);
    if (viewed)
        QCOMPARE(row->postedAt, std::optional<QString>(QStringLiteral("2025/01/01 00:00")));
}

// Stats of a stored comment are replaced: both vote counts and both anchor lists, while the body
// stays.
void TestApiService::updatesClippedCommentStats()
{
    AppDatabase &db = AppDatabase::shared();
    CommentsCompanion c;
    c.topicId = 9;
    c.number = 4;
    c.body = QStringLiteral("本文");
    c.plus = 1;
    c.minus = 2;
    db.upsertComments({c});
    api_service::updateClippedCommentStats(9, 4, 10, 20, {1, 2}, {7});
    const auto row = db.getComment(9, 4);
    QCOMPARE(row->plus, 10);
    QCOMPARE(row->minus, 20);
    QCOMPARE(row->anchors, QList<qint64>({1, 2}));
    QCOMPARE(row->reverseAnchors, QList<qint64>({7}));
    QCOMPARE(row->body, QStringLiteral("本文"));
    // Comment 5 of topic 9 was never stored, and the update does not create it.
    api_service::updateClippedCommentStats(9, 5, 1, 1, {}, {});
    QVERIFY(!db.getComment(9, 5).has_value());
}

// A request still waiting when its manager goes (the program closing, an
// image loader destroyed) ends with an error, so the coroutine waiting on it
// runs to its end instead of staying suspended for ever.
void TestApiService::requestsEndWithTheirManager()
{
    QTcpServer silent; // takes the connection, never answers
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QString url = QStringLiteral("http://127.0.0.1:%1/5.jpg").arg(silent.serverPort());
    auto loader = std::make_unique<ImageLoader>(_dir.filePath(QStringLiteral("images-ending")));
    std::optional<bool> gotImage;
    auto load = [](ImageLoader *l, QString u, std::optional<bool> *out) -> QCoro::Task<> {
        const QImage image = co_await l->load(u, 100);
        *out = !image.isNull();
    };
    auto running = load(loader.get(), url, &gotImage);
    // The test waits until the server has taken the connection, so the request is in flight before
    // the loader goes.
    QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections() || silent.findChildren<QTcpSocket *>().size() > 0, 5000);
    QVERIFY(!gotImage);
    // Destroying the loader ends the request with an error. The coroutine finishes within reset,
    // so gotImage is set right after it, to false for a null image.
    loader.reset();
    QVERIFY(gotImage.has_value());
    QCOMPARE(*gotImage, false);
}

// The cases create no widgets, so a GUI-less test application is enough.
QTEST_GUILESS_MAIN(TestApiService)
#include "test_apiservice.moc"
