// A comment as text outside its tile: the copied plain form, its web
// address and what a screen reader names it.
#include "logic/commenttext.h"

#include <QtTest>

namespace {
// Only the number, body and anchors vary between rows. The posted-at text is fixed, so every
// expected accessible name in this file can end with that same time text.
Comment comment(int no, const QString &body, QList<qint64> anchors = {})
{
    Comment c;
    c.no = no;
    c.body = body;
    c.anchors = std::move(anchors);
    c.postedAt = QStringLiteral("3分前");
    return c;
}
using OptText = std::optional<QString>;
} // namespace

// Registering OptText and Comment as metatypes lets QTest::addColumn and QFETCH carry them. An
// OptText with no value is the expected result when nothing may be copied.
Q_DECLARE_METATYPE(OptText)
Q_DECLARE_METATYPE(Comment)

class TestCommentText : public QObject {
    Q_OBJECT
private slots:
    void copyForms_data();
    void copyForms();
    void webAddresses();
    void accessibleNames_data();
    void accessibleNames();
};

// Each row gives a comment, the collapsed-rule text (empty when the comment is shown) and the
// expected copy text, or no value.
void TestCommentText::copyForms_data()
{
    QTest::addColumn<Comment>("comment");
    QTest::addColumn<QString>("collapsedRule");
    QTest::addColumn<OptText>("expected");
    // Traced: CR LF and a lone CR both become LF, the blank line between 三行目 and 四行目 is kept, and
    // the two trailing LFs are removed.
    QTest::newRow("line breaks kept, CR LF and CR as LF, trailing ones dropped")
        << comment(3, QStringLiteral("一行目\r\n二行目\r三行目\n\n四行目\n\n")) << QString()
        << OptText(QStringLiteral("一行目\n二行目\n三行目\n\n四行目"));
    QTest::newRow("anchors the body writes stay where they are")
        << comment(12, QStringLiteral(">>3\n>>5 わかる"), {3, 5}) << QString() << OptText(QStringLiteral(">>3\n>>5 わかる"));
    // Full-width ＞ and digits turn into their plain forms. Mixed pairs such as ＞> count too, and
    // both 7 and 12 are written, so no prefix line appears.
    QTest::newRow("full-width anchors in their plain form")
        << comment(12, QStringLiteral("＞＞１２ それな ＞>7"), {7, 12}) << QString()
        << OptText(QStringLiteral(">>12 それな >>7"));
    // Anchors that are in the list but not in the body go on a new first line, space-separated in
    // list order, above the body.
    QTest::newRow("anchors only in the list on a first line")
        << comment(20, QStringLiteral("たしかに"), {4, 18}) << QString() << OptText(QStringLiteral(">>4 >>18\nたしかに"));
    // Only the unwritten anchor 18 is prefixed. Anchor 4 already appears in the body, so it is not
    // repeated.
    QTest::newRow("one of two anchors written")
        << comment(20, QStringLiteral(">>4 たしかに"), {4, 18}) << QString() << OptText(QStringLiteral(">>18\n>>4 たしかに"));
    // With an empty body the anchor line is the whole text, with no line break after it.
    QTest::newRow("anchors of an empty body") << comment(9, QString(), {1}) << QString() << OptText(QStringLiteral(">>1"));
    QTest::newRow("emoji and joined sequences whole")
        << comment(4, QStringLiteral("猫🐈‍⬛かわいい👍🏽\n👨‍👩‍👧")) << QString()
        << OptText(QStringLiteral("猫🐈‍⬛かわいい👍🏽\n👨‍👩‍👧"));
    // Leading and trailing spaces, including the full-width one, are kept: only trailing line
    // breaks are dropped.
    QTest::newRow("links and spaces as written")
        << comment(5, QStringLiteral("  ここ https://example.com/a?b=1　見て ")) << QString()
        << OptText(QStringLiteral("  ここ https://example.com/a?b=1　見て "));
    // A comment the reader hid in its topic is still kept as a clip: the clip
    // card copies it like any other.
    QTest::newRow("a comment hidden in its topic (its clip)")
        << comment(6, QStringLiteral("通報したけど残したい")) << QString() << OptText(QStringLiteral("通報したけど残したい"));
    // A non-empty collapsed rule makes copyText return no value at all, not an empty string.
    QTest::newRow("a muted comment, collapsed: nothing") << comment(7, QStringLiteral("見たくない話"))
                                                         << QStringLiteral("ネタバレ") << OptText();
    // The same body with an empty rule copies normally, so the rule alone decides.
    QTest::newRow("a muted comment the reader opened") << comment(7, QStringLiteral("見たくない話")) << QString()
                                                       << OptText(QStringLiteral("見たくない話"));
}

void TestCommentText::copyForms()
{
    QFETCH(Comment, comment);
    QFETCH(QString, collapsedRule);
    QFETCH(OptText, expected);
    QCOMPARE(comment_text::copyText(comment, collapsedRule), expected);
}

// The comment address is origin, then topics/<id>/, then #comment<no>. The topic address is built
// after the origin's surrounding spaces and extra trailing slashes are removed.
void TestCommentText::webAddresses()
{
    QCOMPARE(comment_text::commentWebUrl(QStringLiteral("https://board.example/"), 4021, 12).toString(),
             QStringLiteral("https://board.example/topics/4021/#comment12"));
    QCOMPARE(comment_text::topicWebUrl(QStringLiteral(" https://board.example// "), 4021).toString(),
             QStringLiteral("https://board.example/topics/4021/"));
    // An origin that is not a web address, or an empty one, gives an invalid QUrl rather than a
    // built address.
    QVERIFY(!comment_text::commentWebUrl(QStringLiteral("javascript:alert(1)//"), 1, 1).isValid());
    QVERIFY(!comment_text::commentWebUrl(QString(), 1, 1).isValid());
}

// status travels as an int and is cast back to CommentUserStatus in accessibleNames.
void TestCommentText::accessibleNames_data()
{
    QTest::addColumn<Comment>("comment");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("collapsedRule");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    const Comment plain = comment(12, QStringLiteral("本文\n二行目"), {3});
    Comment local = plain;
    local.isLocal = true;
    // The name is "No.<no>", then 匿名, then the posted-at text. The accessible text is the copy
    // form, so the unwritten anchor 3 leads on its own line.
    QTest::newRow("plain") << plain << int(CommentUserStatus::none) << QString()
                           << QStringLiteral("No.12 匿名 3分前") << QStringLiteral(">>3\n本文\n二行目");
    // ローカル comes before the status word, and both come after the posted-at text.
    QTest::newRow("own, local") << local << int(CommentUserStatus::myComment) << QString()
                                << QStringLiteral("No.12 匿名 3分前 ローカル 自分のコメント")
                                << QStringLiteral(">>3\n本文\n二行目");
    QTest::newRow("clipped") << plain << int(CommentUserStatus::clipped) << QString()
                             << QStringLiteral("No.12 匿名 3分前 クリップ済み") << QStringLiteral(">>3\n本文\n二行目");
    // A collapsed rule adds ミュート中 to the name and replaces the text with a notice that names the
    // rule, so the body is not read out.
    QTest::newRow("collapsed") << plain << int(CommentUserStatus::none) << QStringLiteral("猫")
                               << QStringLiteral("No.12 匿名 3分前 ミュート中")
                               << QStringLiteral("ミュートしたコメント（ルール: 猫）");
}

void TestCommentText::accessibleNames()
{
    QFETCH(Comment, comment);
    QFETCH(int, status);
    QFETCH(QString, collapsedRule);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QCOMPARE(comment_text::accessibleName(comment, CommentUserStatus(status), collapsedRule), name);
    QCOMPARE(comment_text::accessibleText(comment, collapsedRule), text);
}

QTEST_MAIN(TestCommentText)
#include "test_commenttext.moc"
