// Every request the app makes against every way the board can fail: the
// failure the caller sees, nothing stored, and the same request working
// again once the board is well (no stuck connection, flag or cache entry).
#include "board/apiservice.h"
#include "board/appconfig.h"
#include "board/boardconfig.h"
#include "board/http.h"
#include "board/imageloader.h"
#include "core/errors.h"
#include "core/json.h"
#include "storage/appdatabase.h"
#include "demoboard.h"
#include "demoenv.h"

#include <QCoroTask>
#include <QImage>
#include <QNetworkDiskCache>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include "waitfor.h"

using namespace std::chrono_literals;

namespace {

template <typename T>
T wait(QCoro::Task<T> task)
{
    return testing_support::waitFor(std::move(task));
}

constexpr qint64 smallLimit = 64 * 1024;

// The requests, by the path prefix their faults are set on.
struct Request {
    const char *name;
    const char *path;
};
const Request requests[] = {
    {"drive", "/uc"},
    {"new", "/api/topics/new"},
    {"popular", "/api/topics/popular"},
    {"page", "/api/topic/"},
    {"delta", "/api/topic/"},
    {"search", "/api/search/"},
    {"meta", "/api/topics/meta"},
    {"thread", "/api/comment/"},
    {"vote", "/topics/post_value"},
    {"image", "/img/"},
};
const char *const faults[] = {"500", "404",        "slow",        "malformed", "wrongType",
                              "empty", "cut", "chunkedCut", "cutUnframed", "oversize"};

// What the caller sees. Exact texts where the system gives one; "Kind:*"
// for a failure of that kind whose text comes from the decoder or the
// transport; "fallback" (start-up uses the configured base), "false"/"true"
// (the vote's answer), "no image", "answered" (handed on as received).
QString expected(const QString &request, const QString &fault)
{
    const QString tooLarge = QStringLiteral("Exception: 応答が大きすぎます（上限 0.0625 MB）");
    if (request == QLatin1String("drive"))
        return QStringLiteral("fallback");
    if (request == QLatin1String("image"))
        return QStringLiteral("no image");
    if (request == QLatin1String("vote")) {
        // A page that is not JSON, or no body at all, is the board taking the vote.
        return fault == QLatin1String("malformed") || fault == QLatin1String("empty") ? QStringLiteral("true")
                                                                                     : QStringLiteral("false");
    }
    const bool meta = request == QLatin1String("meta");
    if (fault == QLatin1String("500") || fault == QLatin1String("404"))
        return (meta ? QStringLiteral("Exception: fetchTopicMeta failed: ") : QStringLiteral("Exception: API Error: ")) + fault;
    if (fault == QLatin1String("slow"))
        return meta ? QStringLiteral("Exception: タイムアウト: 30秒以内に応答なし")
                    : QStringLiteral("Exception: タイムアウト: API応答がありません");
    if (fault == QLatin1String("malformed") || fault == QLatin1String("empty"))
        return QStringLiteral("FormatException:*");
    if (fault == QLatin1String("wrongType")) {
        if (request == QLatin1String("page") || request == QLatin1String("delta"))
            return QStringLiteral("FormatException: コメントレスポンスの total が0以上の整数ではありません。");
        // A search answer's count is read by the search screen, not here.
        return request == QLatin1String("search") ? QStringLiteral("answered") : QStringLiteral("TypeError:*");
    }
    if (fault == QLatin1String("cut"))
        return QStringLiteral("Exception:*");
    // Chunked, without a Content-Length, or ended by the close alone: the
    // transport may say it broke off or hand on what it got, which the
    // decoder then refuses.
    if (fault == QLatin1String("chunkedCut") || fault == QLatin1String("cutUnframed"))
        return QStringLiteral("cut off");
    return tooLarge;
}

qint64 rows(const QString &file, const char *table)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("count"));
    db.setDatabaseName(file);
    qint64 n = -1;
    if (db.open()) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))) && q.next())
            n = q.value(0).toLongLong();
        else if (q.lastError().text().contains(QLatin1String("no such table")))
            n = 0; // a request that never opened the database stored nothing
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("count"));
    return n;
}

} // namespace

class TestFaultMatrix : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void everyRequestFailsCleanly_data();
    void everyRequestFailsCleanly();
    void redirectsGoOnlyWhereTheyMay_data();
    void redirectsGoOnlyWhereTheyMay();

private:
    // Runs the request; answers what the caller saw, in the terms of expected().
    QString run(const QString &request);
    void setFault(const char *path, const QString &fault);

    QTemporaryDir _dir;
    DemoBoard _board{11};
    DemoBoard _other{12}; // another origin: the same host on another port
    qint64 _topic = 0;
    int _round = 0;
    QString _database;
    QString _imageCache;
};

void TestFaultMatrix::initTestCase()
{
    QVERIFY(_dir.isValid());
    testing_support::redirectUserDirs(_dir);
    QVERIFY(_board.listen(0) != 0);
    QVERIFY(_other.listen(0) != 0);
    BoardConfig::setShared(testing_support::demoBoardConfig(_board));
    _topic = _board.newTopicIds().value(0);
    QVERIFY(_topic > 0);
}

void TestFaultMatrix::cleanupTestCase() { AppDatabase::setShared(nullptr); }

// Time-outs short enough to keep the slow rows quick, and long enough for a
// loopback answer under the sanitizers, which run several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr auto answerTime = 2000ms;
#else
constexpr auto answerTime = 300ms;
#endif

void TestFaultMatrix::init()
{
    ++_round;
    _database = _dir.filePath(QStringLiteral("db%1.sqlite").arg(_round));
    _imageCache = _dir.filePath(QStringLiteral("images%1").arg(_round));
    AppDatabase::setShared(std::make_shared<AppDatabase>(_database));
    AppConfig::setApiBase(_board.apiBase());
    api_service::resetApiBase();
    _board.clearFaults();
    _other.clearRequests();
    http::timeouts().api = answerTime;
    http::timeouts().meta = answerTime;
    http::timeouts().drive = answerTime;
    http::limits().api = smallLimit;
    http::limits().image = smallLimit;
}

void TestFaultMatrix::cleanup()
{
    _board.clearFaults();
    http::timeouts() = http::Timeouts();
    http::limits() = http::Limits();
}

void TestFaultMatrix::setFault(const char *path, const QString &fault)
{
    const QString prefix = QString::fromLatin1(path);
    if (fault == QLatin1String("500") || fault == QLatin1String("404"))
        _board.failWithStatus(prefix, fault.toInt());
    else if (fault == QLatin1String("slow"))
        _board.delayResponses(prefix, 5000);
    else if (fault == QLatin1String("malformed"))
        _board.answerMalformed(prefix);
    else if (fault == QLatin1String("wrongType"))
        _board.answerWrongType(prefix);
    else if (fault == QLatin1String("empty"))
        _board.answerEmpty(prefix);
    else if (fault == QLatin1String("cut"))
        _board.cutBody(prefix);
    else if (fault == QLatin1String("chunkedCut"))
        _board.cutChunkedBody(prefix);
    else if (fault == QLatin1String("cutUnframed"))
        _board.cutUnframedBody(prefix);
    else
        _board.answerOversize(prefix, smallLimit + 1);
}

QString TestFaultMatrix::run(const QString &request)
{
    if (request == QLatin1String("drive")) {
        AppConfig::resetApiBase();
        wait(AppConfig::initializeApiBase());
        return AppConfig::apiBase() == BoardConfig::shared().fallbackApiBase ? QStringLiteral("fallback")
                                                                            : AppConfig::apiBase();
    }
    if (request == QLatin1String("vote"))
        return wait(api_service::rateComment(_topic, QStringLiteral("vbox1"), 1)) ? QStringLiteral("true")
                                                                                 : QStringLiteral("false");
    if (request == QLatin1String("image")) {
        ImageLoader loader(_imageCache);
        loader.setTimeout(300ms);
        const QImage image = wait(loader.load(_board.webOrigin() + QStringLiteral("/img/t/%1.jpg").arg(_topic), 100));
        return image.isNull() ? QStringLiteral("no image") : QStringLiteral("image");
    }
    try {
        if (request == QLatin1String("new"))
            wait(api_service::fetchNewTopicsWithCache());
        else if (request == QLatin1String("popular"))
            wait(api_service::fetchPopularTopicsWithCache());
        else if (request == QLatin1String("page"))
            wait(api_service::fetchCommentsWithPagination(_topic));
        else if (request == QLatin1String("delta"))
            wait(api_service::fetchCommentsWithPagination(_topic, 100, 1));
        else if (request == QLatin1String("search"))
            wait(api_service::searchTopics(QStringLiteral("猫")));
        else if (request == QLatin1String("meta"))
            wait(api_service::fetchTopicMeta(_topic));
        else
            wait(api_service::fetchCommentThread(_topic, 1));
    } catch (const LumieError &e) {
        return e.display();
    }
    return QStringLiteral("answered");
}

void TestFaultMatrix::everyRequestFailsCleanly_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("fault");
    for (const Request &r : requests) {
        for (const char *f : faults) {
            // The vote has no time-out: a slow board is only waited for.
            if (QByteArray(r.name) == "vote" && QByteArray(f) == "slow")
                continue;
            // An answer without a Content-Length that broke off may reach
            // the caller as complete: only what is read whole (the API's
            // JSON, an image's own end mark) is sure to be refused. The
            // chunked image is left out as the transport may or may not
            // say it broke off; the unframed one always reads as complete.
            const QByteArray name(r.name);
            if ((QByteArray(f) == "chunkedCut" || QByteArray(f) == "cutUnframed")
                && (name == "drive" || name == "vote" || (name == "image" && QByteArray(f) == "chunkedCut")))
                continue;
            QTest::addRow("%s %s", r.name, f) << QString::fromLatin1(r.name) << QString::fromLatin1(f);
        }
    }
}

void TestFaultMatrix::everyRequestFailsCleanly()
{
    QFETCH(QString, request);
    QFETCH(QString, fault);
    const Request *r = std::find_if(std::begin(requests), std::end(requests),
                                    [&](const Request &x) { return request == QLatin1String(x.name); });
    setFault(r->path, fault);

    const QString seen = run(request);
    const QString want = expected(request, fault);
    if (want == QLatin1String("cut off"))
        QVERIFY2(seen.startsWith(QLatin1String("Exception: ")) || seen.startsWith(QLatin1String("FormatException: ")),
                 qPrintable(seen));
    else if (want.endsWith(QLatin1String(":*")))
        QVERIFY2(seen.startsWith(want.chopped(1) + QLatin1Char(' ')), qPrintable(seen));
    else
        QCOMPARE(seen, want);

    // Nothing of a failed answer is kept.
    QCOMPARE(rows(_database, "topics"), 0);
    QCOMPARE(rows(_database, "comments"), 0);
    if (request == QLatin1String("image")) {
        QNetworkDiskCache cache;
        cache.setCacheDirectory(_imageCache);
        QVERIFY(!cache.metaData(QUrl(_board.webOrigin() + QStringLiteral("/img/t/%1.jpg").arg(_topic))).isValid());
    }

    // The board recovers and so does the client.
    _board.clearFaults();
    http::limits() = http::Limits();
    const QString again = run(request);
    if (request == QLatin1String("drive"))
        QCOMPARE(again, _board.apiBase());
    else if (request == QLatin1String("vote"))
        QCOMPARE(again, QStringLiteral("true"));
    else if (request == QLatin1String("image"))
        QCOMPARE(again, QStringLiteral("image"));
    else
        QCOMPARE(again, QStringLiteral("answered"));
}

void TestFaultMatrix::redirectsGoOnlyWhereTheyMay_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("target"); // where the board sends the client
    QTest::addColumn<QString>("want");
    QTest::addColumn<int>("otherRequests"); // what reached the other origin
    // The API and the vote stay on their origin; an image may go to any web address.
    QTest::newRow("new, same origin") << "new" << "same" << "answered" << 0;
    QTest::newRow("new, other origin") << "new" << "other" << "Exception:*" << 0;
    QTest::newRow("page, other origin") << "page" << "other" << "Exception:*" << 0;
    QTest::newRow("vote, same origin") << "vote" << "same" << "true" << 0;
    QTest::newRow("vote, other origin") << "vote" << "other" << "false" << 0;
    QTest::newRow("image, other origin") << "image" << "other" << "image" << 1;
    QTest::newRow("image, ftp") << "image" << "ftp" << "no image" << 0;
    QTest::newRow("image, file") << "image" << "file" << "no image" << 0;
}

void TestFaultMatrix::redirectsGoOnlyWhereTheyMay()
{
    QFETCH(QString, request);
    QFETCH(QString, target);
    QFETCH(QString, want);
    QFETCH(int, otherRequests);
    const Request *r = std::find_if(std::begin(requests), std::end(requests),
                                    [&](const Request &x) { return request == QLatin1String(x.name); });
    QString path = QString::fromLatin1(r->path);
    if (request == QLatin1String("image"))
        path += QStringLiteral("t/%1.jpg").arg(_topic);
    else if (request == QLatin1String("vote")) // what run() asks for
        path += QStringLiteral("?value=1&topic_id=%1&comment_id=vbox1").arg(_topic);
    QByteArray location;
    if (target == QLatin1String("same"))
        location = (_board.webOrigin() + path).toUtf8();
    else if (target == QLatin1String("other"))
        location = (_other.webOrigin() + path).toUtf8();
    else if (target == QLatin1String("ftp"))
        location = "ftp://127.0.0.1/x.jpg";
    else
        location = "file:///etc/passwd";
    // 307 keeps the method and the body, so a vote would be posted again there.
    DemoFault redirect;
    redirect.status = 307;
    redirect.times = 1;
    redirect.location = location;
    _board.setFault(QString::fromLatin1(r->path), redirect);

    const QString seen = run(request);
    if (want.endsWith(QLatin1String(":*")))
        QVERIFY2(seen.startsWith(want.chopped(1)), qPrintable(seen));
    else
        QCOMPARE(seen, want);
    QCOMPARE(_other.requests().size(), otherRequests);
    QCOMPARE(rows(_database, "comments"), 0);
}

QTEST_GUILESS_MAIN(TestFaultMatrix)
#include "test_faultmatrix.moc"
