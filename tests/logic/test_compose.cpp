// The composer's rules and the post hand-off: the reader's own comment found
// among the newer ones and filed under the my-comment label, and the post
// page built, written, and submitted to the in-process demo board as a
// browser would, its echoed fields compared with what was typed.
#include "board/apiservice.h"
#include "board/boardconfig.h"
#include "core/errors.h"
#include "core/json.h"
#include "logic/composerules.h"
#include "logic/posthandoff.h"
#include "logic/topicdetailcontroller.h"
#include "storage/storageapi.h"
#include "demoboard.h"
#include "demoenv.h"
#include "pageform.h"
#include "waitfor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>



namespace {

Comment comment(int no, const QString &body)
{
    Comment c;
    c.no = no;
    c.body = body;
    return c;
}

QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestCompose : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void startingText_data();
    void startingText();
    void findsOwnComment_data();
    void findsOwnComment();
    void filesOwnCommentWithoutUnclipping();
    void pageEscapesOnlyWhatCouldEndTheTextarea_data();
    void pageEscapesOnlyWhatCouldEndTheTextarea();
    void pageCarriesTheBoardsForm();
    void refusesAnOriginThatIsNoWebAddress_data();
    void refusesAnOriginThatIsNoWebAddress();
    void writesOnePagePerMillisecondAndReportsTheOpen();
    void handOffReachesTheBoardAsTyped_data();
    void handOffReachesTheBoardAsTyped();

private:
    QTemporaryDir _dir;
    // This is the in-process board that every test talks to. initTestCase starts it listening and
    // points the shared config at it.
    DemoBoard _board{5};
    // The topic picked in initTestCase; 0 means none has been found yet.
    qint64 _topic = 0;
    // Incremented before each test, so freshStores gets a distinct round number every time.
    int _round = 0;
};

void TestCompose::initTestCase()
{
    QVERIFY(_dir.isValid());
    testing_support::redirectUserDirs(_dir);
    // TMPDIR is set and created before any hand-off, so on Unix QDir::tempPath, and with it the
    // pm_post_ pages, lands inside the temporary directory.
    qputenv("TMPDIR", _dir.filePath(QStringLiteral("tmp")).toUtf8());
    QVERIFY(QDir().mkpath(_dir.filePath(QStringLiteral("tmp"))));
    // listen(0) asks for any free port; a return of 0 means listening failed.
    QVERIFY(_board.listen(0) != 0);
    // Code that reads BoardConfig::shared, such as handOff with default options, now reaches the
    // demo board.
    BoardConfig::setShared(testing_support::demoBoardConfig(_board));
    // Takes the first topic with 10 to 200 comments, so one with 9 or 201 is skipped. If none
    // fits, _topic stays 0 and the check below stops the run.
    for (qint64 id : _board.topicIds()) {
        const int n = _board.commentTotal(id);
        if (n >= 10 && n <= 200) {
            _topic = id;
            break;
        }
    }
    QVERIFY(_topic > 0);
}

void TestCompose::init()
{
    // Fresh stores each round keep the clips and labels of one test out of the next.
    testing_support::freshStores(_dir, ++_round, _board);
}

void TestCompose::cleanupTestCase()
{
    // The shared cache and database are cleared so no store stays bound to the temporary directory
    // after it goes.
    CacheService::reset();
    AppDatabase::setShared(nullptr);
}

// A non-empty initial text wins. An empty one counts as absent, and an absent or empty draft gives
// an empty string.
void TestCompose::startingText_data()
{
    QTest::addColumn<std::optional<QString>>("initial");
    QTest::addColumn<std::optional<QString>>("draft");
    QTest::addColumn<QString>("expected");
    const std::optional<QString> none;
    const auto s = [](const char *t) { return std::optional<QString>(QString::fromUtf8(t)); };
    QTest::newRow("reply wins over a draft") << s(">>12") << s("書きかけ") << QStringLiteral(">>12");
    QTest::newRow("draft without initial text") << none << s("書きかけ") << QStringLiteral("書きかけ");
    QTest::newRow("empty initial text reads the draft") << s("") << s("書きかけ") << QStringLiteral("書きかけ");
    QTest::newRow("empty draft") << none << s("") << QString();
    QTest::newRow("nothing") << none << none << QString();
}

void TestCompose::startingText()
{
    QFETCH(std::optional<QString>, initial);
    QFETCH(std::optional<QString>, draft);
    QFETCH(QString, expected);
    QCOMPARE(compose_rules::startingText(initial, draft), expected);
}

void TestCompose::findsOwnComment_data()
{
    QTest::addColumn<QList<Comment>>("comments");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<int>("heldAtOpen");
    QTest::addColumn<int>("expected"); // position, -1 for none

    const QList<Comment> mixed{comment(1, QStringLiteral("それな")), comment(2, QStringLiteral("わかる")),
                               comment(3, QStringLiteral("それな")), comment(4, QStringLiteral("ほかの話"))};
    QTest::newRow("new comment with the text") << mixed << QStringLiteral("それな") << 2 << 2;
    // With 3 held, No.3 no longer counts and No.1 never did, so no comment matches.
    QTest::newRow("older identical comment only") << mixed << QStringLiteral("それな") << 3 << -1;
    // No.3 at position 2 and No.5 at position 4 both match; the latest, position 4, is returned.
    QTest::newRow("latest of two new ones") << (mixed + QList<Comment>{comment(5, QStringLiteral("それな"))})
                                            << QStringLiteral("それな") << 2 << 4;
    // Both sides are trimmed at the ends, including the full-width space, before they are
    // compared.
    QTest::newRow("white space around either side")
        << QList<Comment>{comment(7, QStringLiteral("  猫が好き\n\n"))} << QStringLiteral("\u3000猫が好き ") << 6 << 0;
    // Trimming touches only the ends, so an inner space makes the two texts differ.
    QTest::newRow("inner white space counts") << QList<Comment>{comment(7, QStringLiteral("猫が 好き"))}
                                              << QStringLiteral("猫が好き") << 6 << -1;
    QTest::newRow("text not found") << mixed << QStringLiteral("まだ届いていない") << 0 << -1;
    // Text that trims to empty matches nothing, not even a blank comment.
    QTest::newRow("blank text matches nothing") << QList<Comment>{comment(9, QStringLiteral(" "))}
                                                << QStringLiteral("  ") << 0 << -1;
}

void TestCompose::findsOwnComment()
{
    QFETCH(QList<Comment>, comments);
    QFETCH(QString, sent);
    QFETCH(int, heldAtOpen);
    QFETCH(int, expected);
    QCOMPARE(compose_rules::findOwnComment(comments, sent, heldAtOpen).value_or(-1), expected);
}

void TestCompose::filesOwnCommentWithoutUnclipping()
{
    auto c = TopicDetailController::create(_topic, _board.topicTitle(_topic), 0, QString(), true);
    testing_support::waitFor(c->init());
    // The my-comment label id is read only after init has finished.
    const qint64 mine = *c->myCommentLabelId();
    // The second label's id is found by its name in the label list.
    api_service::addClipLabel(QStringLiteral("お気に入り"));
    qint64 favourite = -1;
    for (const Json &l : api_service::getClipLabels())
        if (json::optString(l, "name") == QStringLiteral("お気に入り"))
            favourite = *json::optInt(l, "id");
    QVERIFY(favourite > 0);

    // 2: never clipped; 3: clipped by the reader with a memo; 4: already filed.
    c->toggleClip(*c->getCommentByNo(3), favourite);
    api_service::updateClippedCommentMemo(_topic, 3, QStringLiteral("あとで読む"));
    c->toggleClip(*c->getCommentByNo(4), mine);
    // The notifier value goes up once per clip change, so the difference after the three calls
    // counts the changes.
    const int before = clipsUpdateNotifier().value();
    for (int no : {2, 3, 4})
        c->clipAsOwnComment(*c->getCommentByNo(no), mine);

    // The two changes are No.2 newly clipped and No.3 moved from the favourite label.
    QCOMPARE(clipsUpdateNotifier().value(), before + 2); // the one already filed is left alone
    QHash<int, Json> stored;
    for (const Json &clip : api_service::getClippedComments())
        stored.insert(int(*json::optInt(clip, "no")), clip);
    // Three clips, one per comment: moving No.3 replaced its clip rather than adding a second one.
    QCOMPARE(stored.size(), 3);
    for (int no : {2, 3, 4}) {
        QCOMPARE(c->getUserStatus(no), CommentUserStatus::myComment);
        QCOMPARE(json::optInt(stored[no], "labelId"), std::optional<qint64>(mine));
    }
    // Moving a clip to the my-comment label keeps the reader's memo.
    QCOMPARE(json::optString(stored[3], "memo"), std::optional<QString>(QStringLiteral("あとで読む")));
}

void TestCompose::pageEscapesOnlyWhatCouldEndTheTextarea_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("content");
    QTest::newRow("closing tag") << QStringLiteral("</textarea><script>alert(1)</script>")
                                 << QStringLiteral("&lt;/textarea&gt;&lt;script&gt;alert(1)&lt;/script&gt;");
    // Each & is escaped once, so typed entity text like &amp; becomes &amp;amp; and reads back as
    // typed.
    QTest::newRow("ampersand once, entity text kept") << QStringLiteral("A&B &amp; &lt;")
                                                       << QStringLiteral("A&amp;B &amp;amp; &amp;lt;");
    // Quotes and slashes stay raw, since the text sits in textarea content and not in an
    // attribute.
    QTest::newRow("quotes and slashes as they are") << QStringLiteral("\"引用\" 'single' a/b")
                                                     << QStringLiteral("\"引用\" 'single' a/b");
    QTest::newRow("line breaks, Japanese and emoji") << QStringLiteral(">>12\n  字下げ\n😺")
                                                      << QStringLiteral("&gt;&gt;12\n  字下げ\n😺");
    // Text shaped like placeholders comes through the page unchanged.
    QTest::newRow("marker letters") << QStringLiteral("%ACTION% %TEXT%") << QStringLiteral("%ACTION% %TEXT%");
}

void TestCompose::pageEscapesOnlyWhatCouldEndTheTextarea()
{
    QFETCH(QString, text);
    QFETCH(QString, content);
    // The origin is passed in here, and the form action is built from it.
    const QString page = post_handoff::buildConfirmPostHtml(text, 123, QStringLiteral("https://board.example"));
    const QString open = QStringLiteral("<textarea name=\"text\" style=\"display:none;\">");
    // One opening and one closing tag show that the typed closing tag was escaped and did not end
    // the textarea.
    QCOMPARE(page.count(open), 1);
    QCOMPARE(page.count(QStringLiteral("</textarea>")), 1);
    QVERIFY2(page.contains(open + content + QStringLiteral("</textarea>")), qPrintable(page));
    // Reading the form back decodes the content, which must equal the typed text.
    QCOMPARE(testing_support::readPageForm(page).value(QStringLiteral("text")), text);
    QVERIFY(page.contains(QStringLiteral("action=\"https://board.example/make_comment/123/\"")));
}

void TestCompose::pageCarriesTheBoardsForm()
{
    BoardConfig config = BoardConfig::shared();
    config.webOrigin = QStringLiteral("https://board.example/");
    // The shared config is restored right after the page is built, before any check can fail and
    // leave the test early.
    const BoardConfig saved = BoardConfig::shared();
    BoardConfig::setShared(config);
    // No origin is passed, so the shared webOrigin is used. Its trailing slash is not doubled in
    // the action.
    const QString page = post_handoff::buildConfirmPostHtml(QStringLiteral("本文"), 987654);
    BoardConfig::setShared(saved);

    QVERIFY(page.startsWith(QStringLiteral("<!doctype html>\n<html lang=\"ja\">")));
    QVERIFY(page.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    QVERIFY(page.contains(QStringLiteral("document.getElementById('f').submit();")));
    const auto form = testing_support::readPageForm(page);
    QCOMPARE(form.action, QStringLiteral("https://board.example/make_comment/987654/"));
    QCOMPARE(form.method, QStringLiteral("POST"));
    QCOMPARE(form.enctype, QStringLiteral("multipart/form-data"));
    QStringList fields;
    for (const auto &f : form.fields)
        fields << f.name + QLatin1Char(':') + f.type + QLatin1Char('=') + f.value;
    // Field order, types and values are all compared: the text, an empty file field, and hidden
    // fields with fixed values.
    QCOMPARE(fields, (QStringList{QStringLiteral("text:textarea=本文"), QStringLiteral("add_pic:file="),
                                  QStringLiteral("name:hidden="), QStringLiteral("anonymous:hidden=匿名で投稿"),
                                  QStringLiteral("is_next:hidden=0"), QStringLiteral("is_post:hidden=1")}));
}

void TestCompose::refusesAnOriginThatIsNoWebAddress_data()
{
    QTest::addColumn<QString>("origin");
    QTest::newRow("script") << QStringLiteral("javascript:alert(1)//");
    QTest::newRow("file") << QStringLiteral("file:///etc");
    QTest::newRow("no host") << QStringLiteral("https://");
    QTest::newRow("empty") << QString();
}

void TestCompose::refusesAnOriginThatIsNoWebAddress()
{
    QFETCH(QString, origin);
    const QDir tmp(QDir::tempPath());
    const int before = int(tmp.entryList({QStringLiteral("pm_post_*")}, QDir::Files).size());
    bool opened = false;
    post_handoff::Options options;
    // An empty row sends one space, a blank origin, instead of an empty string; it is still
    // refused.
    options.webOrigin = origin.isEmpty() ? QStringLiteral(" ") : origin;
    options.open = [&](const QUrl &) { return opened = true; };
    QVERIFY_THROWS_EXCEPTION(GeneralError, post_handoff::handOff(QStringLiteral("本文"), 5, options));
    QVERIFY(!opened);
    // The pm_post_ count before and after shows that no page was written before the throw.
    QCOMPARE(int(tmp.entryList({QStringLiteral("pm_post_*")}, QDir::Files).size()), before);
}

void TestCompose::writesOnePagePerMillisecondAndReportsTheOpen()
{
    QList<QUrl> opened;
    bool answer = true;
    post_handoff::Options options;
    // With the clock fixed, both hand-offs build the same file name from the topic and the
    // milliseconds: pm_post_77_1700000000123.html.
    options.now = [] { return qint64(1700000000123); };
    options.open = [&](const QUrl &url) {
        opened << url;
        return answer;
    };
    QVERIFY(post_handoff::handOff(QStringLiteral("一度目"), 77, options));
    answer = false; // no handler: the hand-off fails, the file stays
    // handOff returns what open returned, so false here.
    QVERIFY(!post_handoff::handOff(QStringLiteral("二度目"), 77, options));

    const QString path = QDir::tempPath() + QStringLiteral("/pm_post_77_1700000000123.html");
    // Both calls open the same local file URL, and the second write replaced the first page's
    // content.
    QCOMPARE(opened, (QList<QUrl>{QUrl::fromLocalFile(path), QUrl::fromLocalFile(path)}));
    const QString page = readFile(path);
    QVERIFY(page.contains(QStringLiteral("二度目")));
    QVERIFY(!page.contains(QStringLiteral("一度目")));
}

void TestCompose::handOffReachesTheBoardAsTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("reply over lines, emoji") << QStringLiteral(">>3\n猫を飼い始めました🐈\n\n  二行あけて字下げ");
    QTest::newRow("markup and entities") << QStringLiteral("</textarea><b>太字</b> &amp; \"q\" 'a' &#12354;");
}

void TestCompose::handOffReachesTheBoardAsTyped()
{
    QFETCH(QString, text);
    QUrl opened;
    post_handoff::Options options;
    options.open = [&](const QUrl &url) {
        opened = url;
        return true;
    };
    // Default options take the origin from the shared config, which points at the demo board.
    QVERIFY(post_handoff::handOff(text, _topic, options));
    QVERIFY(opened.isLocalFile());

    const auto form = testing_support::readPageForm(readFile(opened.toLocalFile()));
    QCOMPARE(form.action, _board.webOrigin() + QStringLiteral("/make_comment/%1/").arg(_topic));
    // The page's form is submitted as a browser would. The board answers with the fields it
    // received.
    const QString answer = testing_support::waitFor(testing_support::submitPageForm(form));
    // Exactly one request reached the make_comment path, and it was a POST.
    const auto received = _board.requests(QStringLiteral("/make_comment/"));
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().method, QByteArray("POST"));

    const auto echoed = testing_support::echoedFields(answer);
    QStringList names;
    for (const auto &[name, value] : echoed)
        names << name;
    // Echoed fields come back in the page's order, which the indexes below rely on.
    QCOMPARE(names, (QStringList{QStringLiteral("text"), QStringLiteral("add_pic"), QStringLiteral("name"),
                                 QStringLiteral("anonymous"), QStringLiteral("is_next"), QStringLiteral("is_post")}));
    QString echoedText = echoed[0].second;
    QCOMPARE(echoedText.replace(QStringLiteral("\r\n"), QStringLiteral("\n")), text); // a browser sends CRLF
    // name is sent empty; the hidden fields carry the same fixed values the page was built with.
    QCOMPARE(echoed[2].second, QString());
    QCOMPARE(echoed[3].second, QStringLiteral("匿名で投稿"));
    QCOMPARE(echoed[4].second, QStringLiteral("0"));
    QCOMPARE(echoed[5].second, QStringLiteral("1"));
}

QTEST_GUILESS_MAIN(TestCompose)
#include "test_compose.moc"
