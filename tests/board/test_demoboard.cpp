// The demo board over loopback, as the app and the client tests see it.
#include "core/errors.h"
#include "core/json.h"
#include "core/records.h"
#include "demoboard.h"

#include <QHttpMultiPart>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What finish() copies out of a reply, so that tests compare plain values after the reply itself
// has been handed to deleteLater. status stays 0 when no HTTP answer arrived at all, which is what
// the "dropped" fault row expects.
struct Reply {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray contentType;
    QByteArray body;
};

// Runs a nested event loop through QSignalSpy until the reply finishes, for at most 30 s, then
// copies status, error, content type and body into a Reply. On a time-out it records the failure
// and aborts, and still reads the reply so the caller gets its error state instead of hanging.
Reply finish(QNetworkReply *reply)
{
    // A reply can already be finished when it is handed in, for instance after the event loop ran
    // elsewhere; waiting for its finished signal then would never see it fire, so the wait is
    // skipped.
    if (!reply->isFinished()) {
        QSignalSpy done(reply, &QNetworkReply::finished);
        if (!done.wait(30000)) {
            // A reply that never ends fails the test here, naming the request.
            const QByteArray what = "timed out after 30 s waiting for the board's answer to " + reply->url().toEncoded();
            QTest::qFail(what.constData(), __FILE__, __LINE__);
            // qFail only records the failure and does not leave this function, so the abort ends
            // the reply and the reads below see a finished reply with an error.
            reply->abort();
        }
    }
    Reply r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.error = reply->error();
    r.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // A reply that was aborted or closed can no longer be read, so its body counts as empty.
    r.body = reply->isOpen() ? reply->readAll() : QByteArray();
    // deleteLater rather than delete: the reply is freed on a later pass of the event loop, after
    // every value has already been copied into r.
    reply->deleteLater();
    return r;
}

// A single manager, built on first use and kept until the program exits, serves every request
// helper and every test below.
QNetworkAccessManager &nam()
{
    static QNetworkAccessManager manager;
    return manager;
}

Reply get(const QString &url) { return finish(nam().get(QNetworkRequest(QUrl(url)))); }

// The content type is set by hand; the request-log test expects to find exactly "application/json"
// on the board's side.
Reply postJson(const QString &url, const QByteArray &body)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    return finish(nam().post(request, body));
}

// Parses the raw body bytes; a body that is not JSON throws FormatError, as the malformed-fault
// row checks, so calling this on a bad body fails the running test.
Json parsed(const Reply &r) { return json::parse(r.body); }

// Percent-encodes every byte outside the unreserved set of the UTF-8 form, so keywords reach the
// path as escapes; a space becomes %20, as the logged search path shows.
QString pct(const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }

// The three shapes a posting time may take: a number with one of two relative suffixes, or a full
// date and time with zero-padded fields. The anchors make any other text fail the match.
const QRegularExpression postedForm(QStringLiteral(
    "^(\\d+分前|\\d+時間前|\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2})$"));

// Every comment of a topic, paged as the client does.
QList<Comment> allComments(DemoBoard &board, qint64 id)
{
    // Collects comments in number order, one page per request, so that index no - 1 in the result
    // is comment no.
    QList<Comment> out;
    // The total comes from the board directly, not from the API, so a wrong total in the API
    // answers cannot shorten the loop.
    const int total = board.commentTotal(id);
    // Steps of 500 match the default page size, the "defaults" row of the comment-page test. A
    // total of 1000 takes two requests, at offsets 0 and 500; a total of 12000 takes 24.
    for (int offset = 0; offset < total; offset += 500) {
        const Json page = parsed(get(board.apiBase() + QStringLiteral("/topic/%1/%2").arg(id).arg(offset)));
        for (const Json &c : page.at("comments"))
            out << Comment::fromJson(c);
    }
    return out;
}

// Returns the first topic, in the board's own order, whose comment count is exactly total, or -1
// when there is none; callers that need such a topic check for an id above 0.
qint64 topicWithTotal(DemoBoard &board, int total)
{
    for (qint64 id : board.topicIds()) {
        if (board.commentTotal(id) == total)
            return id;
    }
    return -1;
}

} // namespace

// Each test slot gets a fresh board from init() and loses it in cleanup(), so faults, the request
// log and grown comments never carry over from one test to the next.
class TestDemoBoard : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoBoard> _board;
    // The API base is only known once the board listens on its port, so it is read in init() after
    // listen().
    QString _api;

private slots:
    void init()
    {
        // The tests depend on what seed 7 produces: topics with exactly 1000, 3000 and 12000
        // comments, and enough topics for the list and search checks.
        _board = std::make_unique<DemoBoard>(7);
        // Interval 0 keeps comment totals from changing while a test runs; only the growth test
        // turns timed growth on, and it turns it off again before it ends.
        _board->setGrowthInterval(0);
        // A result of 0 means the board could not start listening.
        QVERIFY(_board->listen() != 0);
        _api = _board->apiBase();
    }
    // Destroying the board after every test shuts its server down before init() builds the next
    // one.
    void cleanup() { _board.reset(); }

    void driveFileNamesTheApiBase()
    {
        // The id has to be the board's own file id; the t parameter is not looked at by the test.
        const Reply ok = get(_board->driveUrl() + QStringLiteral("?export=download&id=%1&t=1734000000000")
                                                      .arg(_board->driveFileId()));
        QCOMPARE(ok.status, 200);
        // The download's first line is the API base, ended with CRLF; prefixing the comparison
        // with the whole line means a longer base would not pass.
        QVERIFY(ok.body.startsWith(_api.toUtf8() + "\r\n"));
        QCOMPARE(get(_board->driveUrl() + QStringLiteral("?export=download&id=other&t=1")).status, 404);
    }

    // Minimum sizes the seeded board must fill: at least 60 new topics and at least 30 popular
    // ones.
    void topicListsHaveTopicShape_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("atLeast");
        QTest::newRow("new") << "/topics/new" << 60;
        QTest::newRow("popular") << "/topics/popular" << 30;
    }
    // Checks the raw JSON types of each topic before Topic::fromJson, then compares the parsed
    // values with what the board itself reports for the same id.
    void topicListsHaveTopicShape()
    {
        QFETCH(QString, path);
        QFETCH(int, atLeast);
        const Reply r = get(_api + path);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.contentType, QByteArray("application/json; charset=utf-8"));
        const Json list = parsed(r);
        QVERIFY(list.is_array());
        QVERIFY(int(list.size()) >= atLeast);
        for (const Json &t : list) {
            QVERIFY(t.at("id").is_number_integer());
            QVERIFY(t.at("comments").is_number_integer());
            QVERIFY(t.at("thumb").is_null() || t.at("thumb").is_string());
            const Topic topic = Topic::fromJson(t);
            // Dereferencing the id assumes fromJson always fills it for a listed topic; the
            // integer check on "id" just above ensures that field is present.
            QCOMPARE(topic.comments, _board->commentTotal(*topic.id));
            QCOMPARE(topic.title, _board->topicTitle(*topic.id));
            QVERIFY2(postedForm.match(topic.postedAt).hasMatch(), qPrintable(topic.postedAt));
        }
    }

    // Rows as suffixes after /topic/<id> on a 1000-comment topic: no suffix gives comments 1 to
    // 500, offset 500 gives 501 to 1000, offset 0 with limit 100 gives 1 to 100.
    void commentPagesFollowOffsetAndLimit_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::newRow("defaults") << "" << 1 << 500;
        QTest::newRow("offset") << "/500" << 501 << 500;
        QTest::newRow("limit") << "/0/100" << 1 << 100;
        // Offset 900 with limit 500 runs past the total, so only 901 to 1000 come back: 1000 - 900
        // = 100 comments. The old=true query does not change the range.
        QTest::newRow("old query") << "/900/500?old=true" << 901 << 100;
        // An offset equal to the total answers an empty page with status 200, not an error; first
        // is never checked because the loop does not run.
        QTest::newRow("past the end") << "/1000/500" << 0 << 0;
    }
    void commentPagesFollowOffsetAndLimit()
    {
        QFETCH(QString, suffix);
        QFETCH(int, first);
        QFETCH(int, count);
        // Using the topic with exactly 1000 comments keeps every row's first number and count
        // exact.
        const qint64 id = topicWithTotal(*_board, 1000);
        QVERIFY(id > 0);
        const Reply r = get(_api + QStringLiteral("/topic/%1").arg(id) + suffix);
        QCOMPARE(r.status, 200);
        const Json page = parsed(r);
        QCOMPARE(page.at("total").get<int>(), 1000);
        QCOMPARE(json::toQString(page.at("title").get<std::string>()), _board->topicTitle(id));
        QVERIFY(page.at("posted_at").is_string());
        QVERIFY(page.at("thumb").is_null() || page.at("thumb").is_string());
        QCOMPARE(int(page.at("comments").size()), count);
        int expected = first;
        for (const Json &c : page.at("comments")) {
            const Comment comment = Comment::fromJson(c);
            // Comment numbers are 1-based and run without gaps from offset + 1.
            QCOMPARE(comment.no, expected++);
            QVERIFY(!comment.body.isEmpty());
            QVERIFY2(postedForm.match(comment.postedAt).hasMatch(), qPrintable(comment.postedAt));
        }
    }

    // Across every comment of a 1000-comment topic: the >>N anchors written in the body are
    // exactly the anchors list, each anchor's target lists this comment as a reply and the other
    // way round, and link URLs appear in the body.
    void anchorsAndRepliesAreInverse()
    {
        const qint64 id = topicWithTotal(*_board, 1000);
        const QList<Comment> comments = allComments(*_board, id);
        QCOMPARE(comments.size(), 1000);
        static const QRegularExpression anchorText(QStringLiteral(">>(\\d+)"));
        int withSeveral = 0;
        int withImage = 0;
        int withLinks = 0;
        for (const Comment &c : comments) {
            QList<qint64> written;
            // globalMatch returns matches in text order, so the comparison requires anchors in the
            // order they are written, repeats included.
            for (auto it = anchorText.globalMatch(c.body); it.hasNext();)
                written << it.next().captured(1).toLongLong();
            QCOMPARE(written, c.anchors);
            withSeveral += c.anchors.size() > 1;
            // Only comments that carry both the image URL and the original's URL are counted.
            withImage += c.imageUrl.has_value() && c.originalImageUrl.has_value();
            for (const CommentUrl &u : c.urls) {
                QVERIFY(c.body.contains(u.url));
                QVERIFY(u.url.startsWith(QLatin1String("https://")));
                ++withLinks;
            }
            for (int a : c.anchors) {
                // An anchor only points back to an earlier comment; at(a - 1) relies on
                // allComments returning comment a at index a - 1.
                QVERIFY(a >= 1 && a < c.no);
                QVERIFY(comments.at(a - 1).reverseAnchors.contains(c.no));
            }
            for (int r : c.reverseAnchors) {
                QVERIFY(r > c.no);
                QVERIFY(comments.at(r - 1).anchors.contains(c.no));
            }
        }
        // The seeded topic has to show every feature at least once, or the checks in the loop
        // would pass without testing anything.
        QVERIFY(withSeveral > 0);
        QVERIFY(withImage > 0);
        QVERIFY(withLinks > 0);
    }

    // A topic with 12000 comments is old, and its last page, offset 11500 with old=true, still
    // holds the full 500 comments ending at number 12000.
    void bigOldTopicServesItsLastPage()
    {
        const qint64 id = topicWithTotal(*_board, 12000);
        QVERIFY(id > 0);
        QVERIFY(_board->isOldTopic(id));
        const Json page = parsed(get(_api + QStringLiteral("/topic/%1/11500?old=true").arg(id)));
        QCOMPARE(int(page.at("comments").size()), 500);
        QCOMPARE(page.at("comments").back().at("no").get<int>(), 12000);
        QVERIFY(topicWithTotal(*_board, 3000) > 0);
    }

    void sameSeedGivesSameContent()
    {
        // Both boards get the same current time, so text worked out from the current time, such as
        // relative posting times, matches between them as well.
        const QDateTime now = QDateTime::fromString(QStringLiteral("2026-06-01T12:00:00"), Qt::ISODate);
        DemoBoard a(42, now), b(42, now), other(43, now);
        // Each board listens on a port of its own, which is why fetch() removes the origin before
        // comparing.
        for (DemoBoard *board : {&a, &b, &other}) {
            board->setGrowthInterval(0);
            QVERIFY(board->listen() != 0);
        }
        auto fetch = [](DemoBoard &board, const QString &path) {
            // The origin differs per board; everything else must match.
            return QString::fromUtf8(get(board.apiBase() + path).body).replace(board.webOrigin(), QStringLiteral("ORIGIN"));
        };
        QCOMPARE(fetch(a, QStringLiteral("/topics/new")), fetch(b, QStringLiteral("/topics/new")));
        // Index 5 of the new-topic list needs at least six new topics; both boards are asked for
        // the same id.
        const qint64 id = a.newTopicIds().at(5);
        QCOMPARE(fetch(a, QStringLiteral("/topic/%1").arg(id)), fetch(b, QStringLiteral("/topic/%1").arg(id)));
        // A different seed has to change the content, or the equality checks above would prove
        // nothing.
        QVERIFY(fetch(a, QStringLiteral("/topics/new")) != fetch(other, QStringLiteral("/topics/new")));
    }

    // The expected ids are the board's titles that contain the keyword, in the board's own topic
    // order; the pages have to return exactly these ids in this order.
    void searchPagesThroughJapaneseMatches()
    {
        const QString keyword = QStringLiteral("猫");
        QList<qint64> expected;
        for (qint64 id : _board->topicIds()) {
            if (_board->topicTitle(id).contains(keyword))
                expected << id;
        }
        QVERIFY(expected.size() > 20); // more than one page
        QList<qint64> seen;
        // Stops once as many ids as expected have arrived, or after page 9, so a search that keeps
        // repeating a page cannot loop forever. Page 1 has no suffix; later pages add /2, /3 and
        // so on.
        for (int page = 1; seen.size() < expected.size() && page < 10; ++page) {
            const QString path = QStringLiteral("/search/") + pct(keyword) + (page > 1 ? QStringLiteral("/%1").arg(page) : QString());
            const Json o = parsed(get(_api + path));
            // Every page reports the full match count, not the size of that page.
            QCOMPARE(o.at("total_count").get<int>(), expected.size());
            for (const Json &t : o.at("topics"))
                seen << *Topic::fromJson(t).id;
        }
        QCOMPARE(seen, expected);
        // A keyword with no match, here one with a space in it, answers a count of 0 and an empty
        // list rather than an error.
        const Json none = parsed(get(_api + QStringLiteral("/search/") + pct(QStringLiteral("該当 なし"))));
        QCOMPARE(none.at("total_count").get<int>(), 0);
        QVERIFY(none.at("topics").empty());
    }

    // Growing a topic by three comments has to show everywhere a client can see it: the meta
    // answer, a delta page from the old total, the new-topic list, and consistent reply links.
    void growthShowsInMetaPagesAndLists()
    {
        const qint64 id = _board->newTopicIds().at(0);
        const int before = _board->commentTotal(id);
        get(_api + QStringLiteral("/topic/%1").arg(id)); // cached before growing, as in a running board
        _board->growTopic(id, 3);
        QCOMPARE(_board->commentTotal(id), before + 3);

        // The meta request is a JSON body listing ids, with offset and limit; it goes out by POST,
        // since a GET on the same path answers 404.
        const QByteArray metaBody = QStringLiteral("{\"ids\":[%1],\"offset\":0,\"limit\":1}").arg(id).toUtf8();
        const Json meta = parsed(postJson(_api + QStringLiteral("/topics/meta"), metaBody)).at("topics").at(0);
        QCOMPARE(meta.at("id").get<qint64>(), id);
        QCOMPARE(meta.at("total").get<int>(), before + 3);
        QVERIFY(meta.at("posted_at").is_string() && meta.at("title").is_string());
        QVERIFY(meta.contains("thumb"));

        // An offset equal to the old total returns only the grown comments: before + 1 to before +
        // 3.
        const Json delta = parsed(get(_api + QStringLiteral("/topic/%1/%2").arg(id).arg(before)));
        QCOMPARE(int(delta.at("comments").size()), 3);
        QCOMPARE(delta.at("comments").at(0).at("no").get<int>(), before + 1);
        QVERIFY(postedForm.match(json::toQString(delta.at("comments").at(0).at("posted_at").get<std::string>())).hasMatch());
        const Json list = parsed(get(_api + QStringLiteral("/topics/new")));
        // The grown topic is the first new topic, so it is at index 0 of the list, which has to
        // show the new total.
        QCOMPARE(list.at(0).at("comments").get<int>(), before + 3);

        const QList<Comment> all = allComments(*_board, id);
        for (const Comment &c : all) {
            for (int r : c.reverseAnchors)
                QVERIFY(all.at(r - 1).anchors.contains(c.no));
        }

        // An unknown id gives an empty topics list, while a body cut off in the middle of the JSON
        // is refused with 400.
        const Json unknown = parsed(postJson(_api + QStringLiteral("/topics/meta"), "{\"ids\":[1],\"offset\":0,\"limit\":1}"));
        QVERIFY(unknown.at("topics").empty());
        QCOMPARE(postJson(_api + QStringLiteral("/topics/meta"), "{\"ids\":").status, 400);

        // The spy is connected before growth is turned on, so the first topicGrown signal cannot
        // be missed; the 10 ms interval should fire well within the 10 s wait.
        QSignalSpy grown(_board.get(), &DemoBoard::topicGrown);
        _board->setGrowthInterval(10);
        QVERIFY(grown.wait(10000));
        _board->setGrowthInterval(0);
    }

    // A thread starts with the requested comment, followed by the comments it anchors and the ones
    // that reply to it, all in ascending order.
    void threadStartsWithTheRequestedComment()
    {
        const qint64 id = topicWithTotal(*_board, 1000);
        const QList<Comment> all = allComments(*_board, id);
        // Picks a comment with both anchors and replies, so both halves of the thread are checked.
        const auto it = std::find_if(all.begin(), all.end(), [](const Comment &c) {
            return !c.anchors.isEmpty() && !c.reverseAnchors.isEmpty();
        });
        QVERIFY(it != all.end());
        const Json thread = parsed(get(_api + QStringLiteral("/comment/%1/%2").arg(id).arg(it->no)));
        QList<qint64> numbers;
        for (const Json &c : thread.at("comments"))
            numbers << Comment::fromJson(c).no;
        QCOMPARE(numbers.takeFirst(), it->no);
        QList<qint64> related = it->anchors + it->reverseAnchors;
        std::sort(related.begin(), related.end());
        QCOMPARE(numbers, related);
        // Comment 1001 of a 1000-comment topic does not exist and gives 404.
        QCOMPARE(get(_api + QStringLiteral("/comment/%1/1001").arg(id)).status, 404);
    }

    // A vote with value 1 on comment 2, named "vbox2", has to raise that comment's plus count by
    // one and answer result true; an unknown comment id answers result false.
    void voteCountsAndAnswersResult()
    {
        const qint64 id = _board->newTopicIds().at(1);
        auto plusOf2 = [&] {
            // Offset 1 with limit 1 fetches exactly comment 2.
            return parsed(get(_api + QStringLiteral("/topic/%1/1/1").arg(id))).at("comments").at(0).at("plus").get<int>();
        };
        const int before = plusOf2();
        const QString vote = _board->webOrigin() + QStringLiteral("/topics/post_value?value=1&topic_id=%1&comment_id=vbox2").arg(id);
        QNetworkRequest request{QUrl(vote)};
        // The header is set in lower case; reading it back as "Accept" below shows that the
        // board's header lookup ignores case.
        request.setRawHeader("accept", "application/json, text/plain, */*");
        const Reply r = finish(nam().get(request));
        QCOMPARE(r.status, 200);
        QVERIFY(parsed(r).at("result") == Json(true));
        QCOMPARE(plusOf2(), before + 1);
        // requests() with a path gives only the logged requests whose path starts with it; last()
        // is the most recent of them.
        const DemoRequest logged = _board->requests(QStringLiteral("/topics/post_value")).last();
        QCOMPARE(logged.method, QByteArray("GET"));
        // The logged path keeps the query string.
        QCOMPARE(logged.path, QStringLiteral("/topics/post_value?value=1&topic_id=%1&comment_id=vbox2").arg(id));
        QCOMPARE(logged.header("Accept"), QByteArray("application/json, text/plain, */*"));

        const Json refused = parsed(get(_board->webOrigin() + QStringLiteral("/topics/post_value?value=1&topic_id=%1&comment_id=vbox99999").arg(id)));
        QVERIFY(refused.at("result") == Json(false));
    }

    void requestLogKeepsPostBodies()
    {
        // Clearing the log first leaves exactly the two requests below in it.
        _board->clearRequests();
        postJson(_api + QStringLiteral("/topics/meta"), "{\"ids\":[5],\"offset\":0,\"limit\":1}");
        get(_api + QStringLiteral("/search/") + pct(QStringLiteral("猫 カフェ")) + QStringLiteral("/2"));
        const QList<DemoRequest> log = _board->requests();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].method, QByteArray("POST"));
        QCOMPARE(log[0].path, QStringLiteral("/api/topics/meta"));
        QCOMPARE(log[0].header("content-type"), QByteArray("application/json"));
        QCOMPARE(log[0].body, QByteArray("{\"ids\":[5],\"offset\":0,\"limit\":1}"));
        // The log keeps the path as received, percent-encoded, while filtering by the decoded form
        // still finds it on the next line.
        QCOMPARE(log[1].path, QStringLiteral("/api/search/%E7%8C%AB%20%E3%82%AB%E3%83%95%E3%82%A7/2"));
        QCOMPARE(_board->requests(QStringLiteral("/api/search/猫 カフェ")).size(), 1);

        // Fault prefixes match the decoded path as well.
        _board->failWithStatus(QStringLiteral("/api/search/猫"), 500);
        // The fault is on the 猫 prefix only, so a search for another keyword is unaffected.
        QCOMPARE(get(_api + QStringLiteral("/search/") + pct(QStringLiteral("猫"))).status, 500);
        QCOMPARE(get(_api + QStringLiteral("/search/") + pct(QStringLiteral("犬"))).status, 200);
    }

    // Each row must answer 404: an unknown path, a known path asked with the wrong method, a topic
    // id that does not exist or is not a number, search page 0, and a picture that does not exist.
    void unknownPathsAndMethodsAnswer404_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("unknown") << QByteArray("GET") << "/api/nothing";
        QTest::newRow("meta by GET") << QByteArray("GET") << "/api/topics/meta";
        QTest::newRow("lists by POST") << QByteArray("POST") << "/api/topics/new";
        QTest::newRow("unknown topic") << QByteArray("GET") << "/api/topic/12";
        QTest::newRow("text topic id") << QByteArray("GET") << "/api/topic/abc";
        QTest::newRow("search page 0") << QByteArray("GET") << "/api/search/a/0";
        QTest::newRow("unknown picture") << QByteArray("GET") << "/img/c/1/x.gif";
    }
    void unknownPathsAndMethodsAnswer404()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        // The paths already contain /api or /img, so they go after the web origin, not after the
        // API base.
        QNetworkRequest request{QUrl(_board->webOrigin() + path)};
        // sendCustomRequest sends any method; the same small body goes with every row.
        const Reply r = finish(nam().sendCustomRequest(request, method, QByteArray("{}")));
        QCOMPARE(r.status, 404);
    }

    void faultKnobsChangeTheAnswer_data();
    void faultKnobsChangeTheAnswer();
    void faultsApplyByPrefixTimesAndDelay();
    void commentFormConfirmsReceivedFields();
    void picturesAreStableImages();
    void writesBoardIniPointingAtItself();
};

// The fault kind is stored as an int and cast back in the test. A status of 0 stands for no HTTP
// answer at all, and an empty content type or body means that value is not checked.
void TestDemoBoard::faultKnobsChangeTheAnswer_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body"); // exact body; empty = checked by kind below
    using B = DemoFault::Body;
    const QByteArray sjis = QByteArray::fromHex("8365835883678bad"); // "テスト" + "強" in Shift_JIS
    QTest::newRow("status") << "/topics/new" << int(B::normal) << 503 << QByteArray() << QByteArray();
    QTest::newRow("malformed") << "/topics/new" << int(B::malformed) << 200 << QByteArray("application/json; charset=utf-8") << QByteArray();
    QTest::newRow("object for list") << "/topics/new" << int(B::wrongType) << 200 << QByteArray("application/json; charset=utf-8") << QByteArray();
    // "/topic/" is the one prefix the test turns into a real topic URL, while the fault itself
    // stays on the prefix.
    QTest::newRow("total as text") << "/topic/" << int(B::wrongType) << 200 << QByteArray("application/json; charset=utf-8") << QByteArray();
    QTest::newRow("empty") << "/topics/new" << int(B::empty) << 200 << QByteArray() << QByteArray();
    QTest::newRow("shift_jis") << "/topics/new" << int(B::custom) << 200 << QByteArray("text/plain; charset=Shift_JIS") << sjis;
    QTest::newRow("json without charset") << "/topics/new" << int(B::custom) << 200 << QByteArray("application/json") << QByteArray("[]");
    // A dropped answer closes the connection, so no status arrives.
    QTest::newRow("dropped") << "/topics/new" << int(B::drop) << 0 << QByteArray() << QByteArray();
}

void TestDemoBoard::faultKnobsChangeTheAnswer()
{
    QFETCH(QString, path);
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    const qint64 topic = _board->newTopicIds().at(2);
    // A topic page needs an id in its URL; every other row requests the path as it is written.
    const QString url = _api + (path == QLatin1String("/topic/") ? QStringLiteral("/topic/%1").arg(topic) : path);
    DemoFault f;
    f.body = DemoFault::Body(kind);
    // The fault cannot be given status 0, so rows that expect no status set 200 on the fault.
    f.status = status ? status : 200;
    f.customBody = body;
    f.customContentType = contentType;
    // The board's own paths begin with /api, while the requests go to the API base, so the fault
    // prefix needs /api added in front.
    _board->setFault(QStringLiteral("/api") + path, f);

    const Reply r = get(url);
    QCOMPARE(r.status, status);
    switch (f.body) {
    case DemoFault::Body::drop:
        // A dropped answer shows up as the remote host closing the connection, with nothing read.
        QCOMPARE(r.error, QNetworkReply::RemoteHostClosedError);
        QVERIFY(r.body.isEmpty());
        break;
    case DemoFault::Body::malformed:
        QVERIFY_THROWS_EXCEPTION(FormatError, json::parse(r.body));
        break;
    case DemoFault::Body::wrongType: {
        const Json v = parsed(r);
        // On a topic page the wrong type turns total into a string; on a list it sends an object
        // where an array belongs.
        if (path == QLatin1String("/topic/"))
            QVERIFY(v.at("total").is_string());
        else
            QVERIFY(v.is_object());
        break;
    }
    case DemoFault::Body::empty:
        QVERIFY(r.body.isEmpty());
        break;
    // Normal and custom bodies; a custom body must come back byte for byte.
    default:
        if (!body.isEmpty())
            QCOMPARE(r.body, body);
        break;
    }
    if (!contentType.isEmpty())
        QCOMPARE(r.contentType, contentType);

    // Once the fault is cleared the same URL answers 200 again, so a fault does not outlive its
    // removal.
    _board->clearFault(QStringLiteral("/api") + path);
    QCOMPARE(get(url).status, 200);
}

void TestDemoBoard::faultsApplyByPrefixTimesAndDelay()
{
    // Faults match by path prefix; /api covers every API request.
    _board->failWithStatus(QStringLiteral("/api"), 500);
    _board->failWithStatus(QStringLiteral("/api/topics/pop"), 403); // the longer prefix wins
    QCOMPARE(get(_api + QStringLiteral("/topics/new")).status, 500);
    QCOMPARE(get(_api + QStringLiteral("/topics/popular")).status, 403);
    // clearFaults removes both prefixes at once, so the requests below start from a clean board.
    _board->clearFaults();

    DemoFault once;
    once.status = 502;
    // times = 1 makes the fault apply to one request only, after which the path answers normally.
    once.times = 1;
    _board->setFault(QStringLiteral("/api/topics/new"), once);
    QCOMPARE(get(_api + QStringLiteral("/topics/new")).status, 502);
    QCOMPARE(get(_api + QStringLiteral("/topics/new")).status, 200);

    // A delayed answer is not there when the request has been received, and comes whole later.
    _board->delayResponses(QStringLiteral("/api/topics/new"), 1500);
    _board->clearRequests();
    QNetworkReply *reply = nam().get(QNetworkRequest(QUrl(_api + QStringLiteral("/topics/new"))));
    // QTRY_VERIFY keeps the event loop running until the board has logged the request; only after
    // that does the unfinished reply show the answer is held back.
    QTRY_VERIFY(!_board->requests().isEmpty());
    QVERIFY(!reply->isFinished());
    const Reply late = finish(reply);
    QCOMPARE(late.status, 200);
    QVERIFY(parsed(late).is_array());

    // A client that gives up before a delayed answer leaves the board serving.
    _board->delayResponses(QStringLiteral("/api/topics/new"), 300);
    QNetworkRequest impatient{QUrl(_api + QStringLiteral("/topics/new"))};
    // A 20 ms transfer time-out is far below the 300 ms delay, so the client cancels before the
    // board answers.
    impatient.setTransferTimeout(20);
    QCOMPARE(finish(nam().get(impatient)).error, QNetworkReply::OperationCanceledError);
    QTest::qWait(400); // let the board answer into the closed connection
    _board->clearFault(QStringLiteral("/api/topics/new"));
    QCOMPARE(get(_api + QStringLiteral("/topics/new")).status, 200);

    // A board destroyed with an answer still pending goes quietly; its client sees the close.
    QNetworkReply *pending = nullptr;
    {
        // The board lives only in this block and is destroyed with a 60 s delay still pending;
        // waiting until the request is logged makes sure the answer really was pending at that
        // point.
        DemoBoard doomed(3);
        QVERIFY(doomed.listen() != 0);
        doomed.delayResponses(QStringLiteral("/api"), 60000);
        pending = nam().get(QNetworkRequest(QUrl(doomed.apiBase() + QStringLiteral("/topics/new"))));
        QTRY_VERIFY(!doomed.requests().isEmpty());
    }
    // Any error counts; only a reply that finished as if nothing went wrong would fail.
    QVERIFY(finish(pending).error != QNetworkReply::NoError);

    // The same knobs over HTTP, for manual testing.
    postJson(_board->webOrigin() + QStringLiteral("/_control/fault"), "{\"path\":\"/api/topics/new\",\"status\":418}");
    QCOMPARE(get(_api + QStringLiteral("/topics/new")).status, 418);
    postJson(_board->webOrigin() + QStringLiteral("/_control/clear"), "{}");
    QCOMPARE(get(_api + QStringLiteral("/topics/new")).status, 200);
}

// A multipart post to the comment form answers an HTML confirmation that shows each received field
// escaped, without adding a comment; a form-encoded post to the confirmation's address then adds
// it.
void TestDemoBoard::commentFormConfirmsReceivedFields()
{
    const qint64 id = _board->newTopicIds().at(3);
    const int before = _board->commentTotal(id);
    // The text holds an anchor, a closing textarea tag, quotes, an entity and an emoji, so the
    // checks cover escaping on the page and the stored body coming back unchanged.
    const QString text = QStringLiteral(">>2\n</textarea><b>\"引用\"</b> &amp; 😀");
    auto field = [](const QByteArray &name, const QByteArray &value) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"" + name + "\"");
        part.setBody(value);
        return part;
    };
    // The multipart object is created on the heap and given the reply as parent below, so it lives
    // until the upload ends and goes away with the reply.
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    multi->append(field("text", text.toUtf8()));
    QHttpPart pic;
    // A file field with an empty filename and no body is how a form sends "no file"; the page has
    // to show its placeholder text.
    pic.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"add_pic\"; filename=\"\"");
    pic.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    multi->append(pic);
    multi->append(field("name", ""));
    multi->append(field("anonymous", QStringLiteral("匿名で投稿").toUtf8()));
    multi->append(field("is_next", "0"));
    multi->append(field("is_post", "1"));
    const QString action = _board->webOrigin() + QStringLiteral("/make_comment/%1/").arg(id);
    QNetworkReply *reply = nam().post(QNetworkRequest(QUrl(action)), multi);
    multi->setParent(reply);
    const Reply r = finish(reply);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.contentType, QByteArray("text/html; charset=utf-8"));
    const QString page = QString::fromUtf8(r.body);
    auto shown = [&](const QString &name, const QString &value) {
        // A field matches only when its value appears HTML-escaped inside the cell carrying its
        // data-name, so an unescaped or truncated value fails.
        return page.contains(QStringLiteral("data-name=\"%1\">%2</td>").arg(name, value.toHtmlEscaped()));
    };
    QVERIFY(shown(QStringLiteral("text"), text));
    QVERIFY(shown(QStringLiteral("add_pic"), QStringLiteral("(ファイルなし)")));
    QVERIFY(shown(QStringLiteral("name"), QString()));
    QVERIFY(shown(QStringLiteral("anonymous"), QStringLiteral("匿名で投稿")));
    QVERIFY(shown(QStringLiteral("is_next"), QStringLiteral("0")));
    QVERIFY(shown(QStringLiteral("is_post"), QStringLiteral("1")));
    // The raw tags must not appear anywhere on the page, which shows the text was escaped and not
    // inserted as markup.
    QVERIFY(!page.contains(QLatin1String("</textarea><b>")));
    QCOMPARE(_board->commentTotal(id), before); // nothing posted before the confirmation

    // The confirmation's button posts it for real: it becomes the next comment.
    QNetworkRequest confirm{QUrl(action + QStringLiteral("post/"))};
    confirm.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QString sent = text;
    sent.replace(QLatin1Char('\n'), QLatin1String("\r\n")); // as browsers send textarea values
    // Only the text field is sent on confirmation.
    QCOMPARE(finish(nam().post(confirm, "text=" + QUrl::toPercentEncoding(sent))).status, 200);
    // An offset equal to the old total returns the new comment first.
    const Json last = parsed(get(_api + QStringLiteral("/topic/%1/%2").arg(id).arg(before))).at("comments").at(0);
    const Comment posted = Comment::fromJson(last);
    QCOMPARE(posted.no, before + 1);
    // The stored body equals the original text with plain line feeds, so the CRLF pairs sent are
    // turned back into LF.
    QCOMPARE(posted.body, text);
    QCOMPARE(posted.anchors, QList<qint64>{2});

    QNetworkRequest plain{QUrl(action)};
    plain.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
    // The form address refuses a text/plain body with 400.
    QCOMPARE(finish(nam().post(plain, "text=x")).status, 400);
}

// Takes the first comment with an image on the first page of a 1000-comment topic; both URLs have
// to decode as images, the thumbnail narrower than the original, and a second fetch of the
// thumbnail has to return the same bytes.
void TestDemoBoard::picturesAreStableImages()
{
    const Json page = parsed(get(_api + QStringLiteral("/topic/%1").arg(topicWithTotal(*_board, 1000))));
    QString thumb, original;
    for (const Json &c : page.at("comments")) {
        if (c.at("image_url").is_string()) {
            thumb = json::toQString(c.at("image_url").get<std::string>());
            original = json::toQString(c.at("original_image_url").get<std::string>());
            break;
        }
    }
    QVERIFY(!thumb.isEmpty());
    const Reply small = get(thumb);
    const Reply big = get(original);
    QCOMPARE(small.status, 200);
    QVERIFY(small.contentType.startsWith("image/"));
    QImage smallImage, bigImage;
    QVERIFY(smallImage.loadFromData(small.body));
    QVERIFY(bigImage.loadFromData(big.body));
    QVERIFY(smallImage.width() < bigImage.width());
    QCOMPARE(get(thumb).body, small.body);
}

void TestDemoBoard::writesBoardIniPointingAtItself()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("board.ini"));
    // The file is written inside a temporary directory, which is removed with dir at the end of
    // the test.
    QVERIFY(_board->writeBoardIni(path));
    QSettings ini(path, QSettings::IniFormat);
    // Every key is read from the board group, and each has to equal the address the running board
    // reports for itself.
    ini.beginGroup(QStringLiteral("board"));
    QCOMPARE(ini.value(QStringLiteral("drive_url")).toString(), _board->driveUrl());
    QCOMPARE(ini.value(QStringLiteral("drive_file_id")).toString(), _board->driveFileId());
    QCOMPARE(ini.value(QStringLiteral("fallback_api_base")).toString(), _api);
    QCOMPARE(ini.value(QStringLiteral("web_origin")).toString(), _board->webOrigin());
    QCOMPARE(ini.value(QStringLiteral("report_form_url")).toString(), _board->reportFormUrl());
    // The web page of a topic sits at /topics/<id>/ on the web origin and has to contain the
    // topic's title, HTML-escaped.
    const Reply topicPage = get(_board->webOrigin() + QStringLiteral("/topics/%1/").arg(_board->newTopicIds().at(0)));
    QCOMPARE(topicPage.status, 200);
    QVERIFY(QString::fromUtf8(topicPage.body).contains(_board->topicTitle(_board->newTopicIds().at(0)).toHtmlEscaped()));
}

// Runs the test object under a QCoreApplication without a GUI; its event loop drives every wait
// above.
QTEST_GUILESS_MAIN(TestDemoBoard)
#include "test_demoboard.moc"
