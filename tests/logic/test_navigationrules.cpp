// Where moves through a topic lead: unread targets, the jump dialog's number,
// and the in-topic search's hits and stepping.
#include "logic/topicnavigation.h"
#include "logic/topicsearch.h"

#include <QtTest>

namespace {
Comment comment(int no, const QString &body = QString(), bool local = false)
{
    // Builds a comment from a number, a body and whether it is local; other fields keep their
    // defaults.
    Comment c;
    c.no = no;
    c.body = body;
    c.isLocal = local;
    return c;
}

QList<Comment> numbered(int first, int last)
{
    // Comments numbered first to last inclusive; empty when first > last.
    QList<Comment> list;
    for (int no = first; no <= last; ++no)
        list.append(comment(no));
    return list;
}

using OptInt = std::optional<qint64>; // a comment number or none
using OptIndex = std::optional<int>;
} // namespace

// Registered so the optionals can be used as QFETCH columns.
Q_DECLARE_METATYPE(OptInt)
Q_DECLARE_METATYPE(OptIndex)

class TestNavigationRules : public QObject {
    Q_OBJECT
private slots:
    void unreadTargets_data();
    void unreadTargets();
    void jumpNumbers_data();
    void jumpNumbers();
    void searchMatchesBodyOrNumberInOrder_data();
    void searchMatchesBodyOrNumberInOrder();
    void listSearchKeepsTextAsTyped();
    void steppingWrapsAndStartsAtEnds_data();
    void steppingWrapsAndStartsAtEnds();
    void newQueryResetsHitIndex();
    void focusStepStartsInSightAndStopsAtEnds_data();
    void focusStepStartsInSightAndStopsAtEnds();
};

void TestNavigationRules::unreadTargets_data()
{
    QTest::addColumn<int>("saved");
    QTest::addColumn<OptInt>("visible");
    QTest::addColumn<OptInt>("next");
    QTest::addColumn<OptInt>("prev");
    // Comments 1 … 20; unread are those above the saved number.
    QTest::newRow("nothing saved: toast") << 0 << OptInt(3) << OptInt() << OptInt();
    QTest::newRow("all read: toast") << 20 << OptInt(5) << OptInt() << OptInt();
    // Unread are 11 to 20. From a view before them, next goes to 11 and prev to the last unread,
    // 20.
    QTest::newRow("view before saved") << 10 << OptInt(4) << OptInt(11) << OptInt(20);
    QTest::newRow("view at saved") << 10 << OptInt(10) << OptInt(11) << OptInt(20);
    // Among the unread, next and prev are the unread neighbours of the visible number: 16 and 14.
    QTest::newRow("view among unread") << 10 << OptInt(15) << OptInt(16) << OptInt(14);
    // From 20 nothing unread lies ahead, so next wraps to 11; from 11 nothing unread lies behind,
    // so prev wraps to 20.
    QTest::newRow("view past every unread: wraps to first") << 10 << OptInt(20) << OptInt(11) << OptInt(19);
    QTest::newRow("view on first unread: back to last") << 10 << OptInt(11) << OptInt(12) << OptInt(20);
    // With no visible number, the first and last unread are used.
    QTest::newRow("no view known") << 10 << OptInt() << OptInt(11) << OptInt(20);
}

void TestNavigationRules::unreadTargets()
{
    QFETCH(int, saved);
    QFETCH(OptInt, visible);
    QFETCH(OptInt, next);
    QFETCH(OptInt, prev);
    const QList<Comment> comments = numbered(1, 20);
    QCOMPARE(topic_navigation::nextUnread(comments, saved, visible), next);
    QCOMPARE(topic_navigation::prevUnread(comments, saved, visible), prev);
    // An empty list has no unread comment.
    QCOMPARE(topic_navigation::nextUnread({}, saved, visible), OptInt());
}

void TestNavigationRules::jumpNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptInt>("no");
    // parseJumpNumber accepts digits in half or full width, with surrounding spaces trimmed, the
    // ideographic space included.
    QTest::newRow("half-width") << QStringLiteral("100") << OptInt(100);
    QTest::newRow("full-width from an input method") << QStringLiteral("１００") << OptInt(100);
    QTest::newRow("spaces around, ideographic too") << QStringLiteral("\u3000 42 ") << OptInt(42);
    // Zero, negatives in either width, letters, mixed text and empty text give no number.
    QTest::newRow("zero") << QStringLiteral("0") << OptInt();
    QTest::newRow("negative") << QStringLiteral("-5") << OptInt();
    QTest::newRow("full-width negative") << QStringLiteral("－５") << OptInt();
    QTest::newRow("text") << QStringLiteral("abc") << OptInt();
    QTest::newRow("number and text") << QStringLiteral("12a") << OptInt();
    QTest::newRow("empty") << QString() << OptInt();
    // Numbers past 32 bits are kept as qint64. 9223372036854775808 is one past the qint64 maximum
    // and is refused.
    QTest::newRow("past 32 bits") << QStringLiteral("99999999999") << OptInt(99999999999LL);
    QTest::newRow("too large") << QStringLiteral("9223372036854775808") << OptInt();
}

void TestNavigationRules::jumpNumbers()
{
    QFETCH(QString, text);
    QFETCH(OptInt, no);
    QCOMPARE(topic_navigation::parseJumpNumber(text), no);
}

void TestNavigationRules::searchMatchesBodyOrNumberInOrder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("hits");
    // hitsFor gives comment numbers in list order. Comments 3 and 30 hold 12 in their bodies, and
    // comment 12 is hit by its number.
    QTest::newRow("number or body, in comment order") << QStringLiteral("12") << QList<qint64>{3, 12, 30};
    // Body matching ignores letter case, and the query is trimmed before use.
    QTest::newRow("any letter case") << QStringLiteral("ABC") << QList<qint64>{5, 7};
    QTest::newRow("trimmed") << QStringLiteral("  abc ") << QList<qint64>{5, 7};
    // A full-width query names comment 12 by number, but bodies match only the same text, so 40 is
    // hit and 3 is not.
    QTest::newRow("full-width number names the comment") << QStringLiteral("１２") << QList<qint64>{12, 40};
    // 012 is not read as number 12; it matches only inside 2012.
    QTest::newRow("leading zero is no number") << QStringLiteral("012") << QList<qint64>{30};
    // A query of spaces trims to nothing and finds nothing.
    QTest::newRow("spaces only: no hits") << QStringLiteral("   ") << QList<qint64>{};
    // The local comment 50 is found by its body like the others.
    QTest::newRow("local comments last") << QStringLiteral("ローカル") << QList<qint64>{50};
    QTest::newRow("nothing") << QStringLiteral("xyz") << QList<qint64>{};
}

void TestNavigationRules::searchMatchesBodyOrNumberInOrder()
{
    QFETCH(QString, text);
    QFETCH(QList<qint64>, hits);
    const QList<Comment> comments{
        comment(3, QStringLiteral(">>12 それな")),  comment(5, QStringLiteral("abc です")),
        comment(7, QStringLiteral("xAbCx")),          comment(12, QStringLiteral("十二番")),
        comment(30, QStringLiteral("2012年の話")),    comment(40, QStringLiteral("全角の１２")),
        comment(50, QStringLiteral("ローカル"), true),
    };
    const auto found = topic_search::hitsFor(comments, text);
    QCOMPARE(found.numbers, hits);
    // The query handed back is the trimmed one.
    QCOMPARE(found.query, text.trimmed());
}

void TestNavigationRules::listSearchKeepsTextAsTyped()
{
    // The rail and modal lists search the text as typed: spaces find bodies with spaces.
    const QList<Comment> comments{comment(1, QStringLiteral("a b")), comment(2, QStringLiteral("ab")),
                                  comment(3, QStringLiteral("A B"))};
    // matchingPositions returns list positions, not comment numbers, and keeps spaces. A single
    // space finds positions 0 and 2, and case is ignored.
    QCOMPARE(topic_search::matchingPositions(comments, QStringLiteral(" ")), (QList<int>{0, 2}));
    QCOMPARE(topic_search::matchingPositions(comments, QStringLiteral("a b")), (QList<int>{0, 2}));
    // An empty query matches nothing.
    QCOMPARE(topic_search::matchingPositions(comments, QString()), QList<int>{});
}

void TestNavigationRules::steppingWrapsAndStartsAtEnds_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("next");
    // -1 means no hit chosen yet: a forward step starts at the first hit, a back step at the last,
    // here 4 of 5.
    QTest::newRow("first forward step: first hit") << -1 << 1 << 0;
    QTest::newRow("first back step: last hit") << -1 << -1 << 4;
    QTest::newRow("forward") << 1 << 1 << 2;
    // Steps wrap around: past 4 goes to 0, and before 0 goes to 4.
    QTest::newRow("forward from last wraps") << 4 << 1 << 0;
    QTest::newRow("back from first wraps") << 0 << -1 << 4;
}

void TestNavigationRules::steppingWrapsAndStartsAtEnds()
{
    QFETCH(int, current);
    QFETCH(int, step);
    QFETCH(int, next);
    QCOMPARE(topic_search::steppedHitIndex(current, 5, step), next);
    // With no hits the result is -1 whatever the step.
    QCOMPARE(topic_search::steppedHitIndex(current, 0, step), -1);
}

void TestNavigationRules::newQueryResetsHitIndex()
{
    // keptHitIndex keeps the index only when the query is unchanged and the index is still under
    // the hit count. A new query, or index 4 with 3 hits, gives -1.
    QCOMPARE(topic_search::keptHitIndex(2, QStringLiteral("猫"), QStringLiteral("猫"), 5), 2);
    QCOMPARE(topic_search::keptHitIndex(2, QStringLiteral("猫"), QStringLiteral("猫が"), 5), -1);
    QCOMPARE(topic_search::keptHitIndex(4, QStringLiteral("猫"), QStringLiteral("猫"), 3), -1);
}

void TestNavigationRules::focusStepStartsInSightAndStopsAtEnds_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<OptIndex>("focused");
    QTest::addColumn<int>("step");
    QTest::addColumn<OptIndex>("inSight");
    QTest::addColumn<OptIndex>("expected");
    // With nothing shown there is nothing to focus.
    QTest::newRow("nothing displayed") << 0 << OptIndex() << 1 << OptIndex() << OptIndex();
    // Before any focus, either direction lands on the comment in view; with none known, on the
    // first.
    QTest::newRow("first j: the comment in view") << 250 << OptIndex() << 1 << OptIndex(40) << OptIndex(40);
    QTest::newRow("first k: the comment in view too") << 250 << OptIndex() << -1 << OptIndex(40) << OptIndex(40);
    QTest::newRow("nothing in view known: the first") << 250 << OptIndex() << 1 << OptIndex() << OptIndex(0);
    // Once focused, the step moves from the focus, not from the comment in view: 40 goes to 41
    // though 38 is in view.
    QTest::newRow("next") << 250 << OptIndex(40) << 1 << OptIndex(38) << OptIndex(41);
    QTest::newRow("previous, across a page") << 250 << OptIndex(100) << -1 << OptIndex(100) << OptIndex(99);
    // The step stops at the ends instead of wrapping.
    QTest::newRow("stays on the last") << 250 << OptIndex(249) << 1 << OptIndex(245) << OptIndex(249);
    QTest::newRow("stays on the first") << 250 << OptIndex(0) << -1 << OptIndex(0) << OptIndex(0);
    // A focus at or past count, as when a filter shortened the list, falls back to the comment in
    // view.
    QTest::newRow("focus past the list (filtered): in view") << 5 << OptIndex(9) << 1 << OptIndex(2) << OptIndex(2);
}

void TestNavigationRules::focusStepStartsInSightAndStopsAtEnds()
{
    QFETCH(int, count);
    QFETCH(OptIndex, focused);
    QFETCH(int, step);
    QFETCH(OptIndex, inSight);
    QFETCH(OptIndex, expected);
    QCOMPARE(topic_navigation::focusStep(count, focused, step, inSight), expected);
}

QTEST_MAIN(TestNavigationRules)
#include "test_navigationrules.moc"
