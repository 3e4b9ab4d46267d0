// The detail view's rules that need no window: the displayed list and its
// filters, pages of 100, the load-more trigger, the restore's decisions.
#include "waitfor.h"
#include "logic/commentfilters.h"
#include "logic/displayedcomments.h"
#include "logic/pause.h"
#include "logic/scrollrestore.h"
#include "logic/topicpages.h"

#include <QtTest>

// Registers the enum with Qt's meta-type system, which QTest::addColumn<CommentFilterLevel> and
// QFETCH need to hold it in a data row.
Q_DECLARE_METATYPE(CommentFilterLevel)

namespace {

// Builds a comment that sets only its number and vote counts and leaves every other field
// default-constructed, since the rules tested here read nothing else.
Comment voted(int no, int plus, int minus)
{
    Comment c;
    c.no = no;
    c.plus = plus;
    c.minus = minus;
    return c;
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without it.
class TestTopicPages : public QObject {
    Q_OBJECT

private slots:
    void filtersOnVoteBoundaries_data();
    void filtersOnVoteBoundaries();
    void leavesHiddenCommentsOutOfEverything();
    void toastsAfterFilterChange();
    void findsDisplayedComments();
    void rebuildsDisplayedListOnlyWhenItsInputsChange();
    void splitsIntoPagesOfOneHundred_data();
    void splitsIntoPagesOfOneHundred();
    void pageRanges();
    void loadsMoreOnlyAtTheEndOfTheLastUnfilteredPage_data();
    void loadsMoreOnlyAtTheEndOfTheLastUnfilteredPage();
    void showsControlsForThePage();
    void restoreDecidesItsTarget_data();
    void restoreDecidesItsTarget();
    void restoreRunsOnceWithoutTargetButAlwaysForJumps();
    void seekGivesUpAfterItsAttempts();
    void automaticRestoresStopAfterFailedRuns();
    void waitsForLayoutWithinPollLimit();
    void ownedWaitEndsWithItsOwner();
};

// Each threshold is tested from both sides. 5/3 is popular because 5 > 1.5×3 = 4.5, while 6/4 is
// not because 6 is not above 6. 10/3 is a legend because 10 > 9, while 12/4 is not because 12 is
// not above 12. 4/0 and 9/0 fail with no minus votes at all, so each level also needs a minimum
// number of plus votes apart from the ratio.
void TestTopicPages::filtersOnVoteBoundaries_data()
{
    QTest::addColumn<int>("plus");
    QTest::addColumn<int>("minus");
    QTest::addColumn<bool>("positive");
    QTest::addColumn<bool>("popular");
    QTest::addColumn<bool>("legend");
    // The 0/0 row fails even the positive level, which needs plus strictly above minus (2/2 fails
    // too). The negative row passes it because -3 is above -5.
    QTest::newRow("0/0 never") << 0 << 0 << false << false << false;
    QTest::newRow("1/0") << 1 << 0 << true << false << false;
    QTest::newRow("2/2 equal") << 2 << 2 << false << false << false;
    QTest::newRow("5/3 popular (5 > 4.5)") << 5 << 3 << true << true << false;
    QTest::newRow("5/4 not popular") << 5 << 4 << true << false << false;
    QTest::newRow("4/0 too few for popular") << 4 << 0 << true << false << false;
    QTest::newRow("6/4 not above 1.5x") << 6 << 4 << true << false << false;
    QTest::newRow("10/3 legend") << 10 << 3 << true << true << true;
    QTest::newRow("12/4 not above 3x") << 12 << 4 << true << true << false;
    QTest::newRow("9/0 too few for legend") << 9 << 0 << true << true << false;
    QTest::newRow("negative plus") << -3 << -5 << true << false << false;
}

void TestTopicPages::filtersOnVoteBoundaries()
{
    QFETCH(int, plus);
    QFETCH(int, minus);
    QFETCH(bool, positive);
    QFETCH(bool, popular);
    QFETCH(bool, legend);
    const Comment c = voted(1, plus, minus);
    // The all level lets every row through, including the 0/0 and negative rows.
    QVERIFY(comment_filters::passes(c, CommentFilterLevel::all));
    QCOMPARE(comment_filters::passes(c, CommentFilterLevel::positive), positive);
    QCOMPARE(comment_filters::passes(c, CommentFilterLevel::popular), popular);
    QCOMPARE(comment_filters::passes(c, CommentFilterLevel::legend), legend);
}

// Hidden numbers drop out before the filter, the page count and the toast, so every figure shown
// counts only the comments that are not blocked.
void TestTopicPages::leavesHiddenCommentsOutOfEverything()
{
    QList<Comment> comments;
    for (int no = 1; no <= 101; ++no)
        comments.append(voted(no, no % 2 ? 6 : 0, 0)); // odd numbers popular
    // The set holds comment numbers, not list positions: numbers 3 and 4 sit at positions 2 and 3.
    const QSet<qint64> blocked{3, 4};
    const QList<int> all = comment_filters::displayedPositions(comments, blocked, CommentFilterLevel::all);
    // 101 comments less the 2 blocked ones leave 99.
    QCOMPARE(all.size(), 99);
    QCOMPARE(all.mid(0, 3), (QList<int>{0, 1, 4})); // positions, not numbers
    // 99 displayed comments fit on one page of 100, although the raw 101 would need two.
    QCOMPARE(topic_pages::pageCount(int(all.size())), 1);

    const QList<int> popular = comment_filters::displayedPositions(comments, blocked, CommentFilterLevel::popular);
    // Numbers 1 to 101 hold 51 odd ones, and removing the blocked 3 leaves 50. The blocked 4 was
    // even, so it was never popular.
    QCOMPARE(popular.size(), 50);
    QCOMPARE(comment_filters::filterToast(CommentFilterLevel::popular, int(popular.size())),
             QStringLiteral("50件に絞り込みました"));
    // While a filter is active, the subtitle reports the filtered count instead of the date and
    // the total.
    QCOMPARE(topic_pages::subtitle(QStringLiteral("2024/01/02"), 101, 0, CommentFilterLevel::popular, int(popular.size())),
             QStringLiteral("絞り込み中: 50件を表示"));
}

void TestTopicPages::toastsAfterFilterChange()
{
    QCOMPARE(comment_filters::filterToast(CommentFilterLevel::all, 12), QStringLiteral("全件表示に戻しました"));
    QCOMPARE(comment_filters::filterToast(CommentFilterLevel::legend, 0), QStringLiteral("0件に絞り込みました"));
    QCOMPARE(topic_pages::emptyText(CommentFilterLevel::legend), QStringLiteral("条件に合うコメントがありません"));
    QCOMPARE(topic_pages::emptyText(CommentFilterLevel::all), QStringLiteral("コメントがありません"));
    QStringList labels;
    // Collects the labels in the order filterChoices returns the levels, so the comparison checks
    // that order as well as the texts.
    for (CommentFilterLevel level : comment_filters::filterChoices())
        labels << comment_filters::filterChoiceLabel(level);
    QCOMPARE(labels, (QStringList{QStringLiteral("なし"), QStringLiteral("普通🍙"), QStringLiteral("大盛り🍛"),
                                  QStringLiteral("特盛り🍲")}));
}

// Pages index the displayed list, while positions index the raw list. With number 2 hidden,
// indices 0..99 hold numbers 1 and 3..101, so page 1 starts at number 102, and that comment's raw
// position is 101.
void TestTopicPages::findsDisplayedComments()
{
    QList<Comment> comments;
    for (int no = 1; no <= 150; ++no)
        comments.append(voted(no, 1, 0));
    DisplayedComments shown;
    // Setting the hidden numbers before the first update means even the first build leaves number
    // 2 out.
    shown.setHiddenNos({2});
    // The second argument is the comments' revision. Number 2 is hidden, so 149 of the 150
    // comments are shown.
    shown.update(comments, 1);
    QCOMPARE(shown.indexOfNo(1), std::optional<int>(0));
    QCOMPARE(shown.indexOfNo(3), std::optional<int>(1));
    QCOMPARE(shown.indexOfNo(2), std::nullopt); // hidden
    QCOMPARE(shown.indexOfNo(999), std::nullopt);
    QCOMPARE(shown.firstNoOfPage(0), std::optional<qint64>(1));
    // Page 1 covers displayed indices 100..148, which hold numbers 102..150, so it has 49
    // comments.
    QCOMPARE(shown.firstNoOfPage(1), std::optional<qint64>(102)); // one hidden before it
    QCOMPARE(shown.firstNoOfPage(2), std::nullopt);
    QCOMPARE(shown.pageOfNo(101), std::optional<int>(0));
    QCOMPARE(shown.pageOfNo(102), std::optional<int>(1));
    // Index 48 on page 1 is displayed index 148, the last one. Index 49 is past the end and gives
    // nullopt rather than a neighbour.
    QCOMPARE(shown.noOnPage(1, 48), std::optional<qint64>(150));
    QCOMPARE(shown.noOnPage(1, 49), std::nullopt);
    QCOMPARE(shown.positionsOfPage(1).first(), 101);
    QCOMPARE(shown.commentsOfPage(1).size(), 49);
}

// The list is rebuilt from the controller's comments only when they, the
// filter or the hidden numbers changed: a redraw for anything else keeps it,
// and a stale revision never shows a comment hidden since.
void TestTopicPages::rebuildsDisplayedListOnlyWhenItsInputsChange()
{
    QList<Comment> comments;
    for (int no = 1; no <= 20; ++no)
        comments.append(voted(no, no % 2 ? 6 : 0, 0)); // odd numbers popular
    DisplayedComments shown;
    // update returns true only when it rebuilt the list.
    QVERIFY(shown.update(comments, 1));
    QCOMPARE(shown.count(), 20);
    // The same list with the same revision and unchanged settings is not rebuilt.
    QVERIFY(!shown.update(comments, 1));

    shown.setFilter(CommentFilterLevel::popular);
    QVERIFY(shown.update(comments, 1));
    QCOMPARE(shown.count(), 10);
    // With the popular filter only odd numbers remain, and the positions 0 and 2 are their raw
    // list indices.
    QCOMPARE(shown.positions().mid(0, 2), (QList<int>{0, 2}));

    shown.hide(3);
    QVERIFY(shown.update(comments, 1));
    QCOMPARE(shown.indexOfNo(3), std::nullopt);
    shown.hide(3); // already hidden: nothing to rebuild
    QVERIFY(!shown.update(comments, 1));

    comments.append(voted(21, 9, 0));
    // The appended comment counts only once the revision moves from 1 to 2. The count stays 10
    // because the popular odd numbers 1..19 less the hidden 3 give 9, and number 21 (9/0) adds
    // one.
    QVERIFY(shown.update(comments, 2));
    QCOMPARE(shown.comments().last().no, 21);
    QCOMPARE(shown.count(), 10);

    shown.setFilter(CommentFilterLevel::all);
    shown.setHiddenNos({});
    QVERIFY(shown.update(comments, 2));
    QCOMPARE(shown.count(), 21);
}

void TestTopicPages::splitsIntoPagesOfOneHundred_data()
{
    QTest::addColumn<int>("displayed");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("stripPages");
    QTest::addColumn<bool>("paging");
    // With no comments there are 0 pages, yet the strip still shows one page so the load-more
    // control has a page to sit on.
    QTest::newRow("none") << 0 << 0 << 1 << false;
    QTest::newRow("one") << 1 << 1 << 1 << false;
    QTest::newRow("100") << 100 << 1 << 1 << false;
    // 101 is the first count that needs a second page and paging controls.
    QTest::newRow("101") << 101 << 2 << 2 << true;
    QTest::newRow("200") << 200 << 2 << 2 << true;
    QTest::newRow("10000") << 10000 << 100 << 100 << true;
}

void TestTopicPages::splitsIntoPagesOfOneHundred()
{
    QFETCH(int, displayed);
    QFETCH(int, pages);
    QFETCH(int, stripPages);
    QFETCH(bool, paging);
    QCOMPARE(topic_pages::pageCount(displayed), pages);
    QCOMPARE(topic_pages::stripPageCount(displayed), stripPages);
    QCOMPARE(topic_pages::showsPaging(displayed), paging);
    // From page 0, next and next-hundred exist only when there is more than one page. The first
    // page never has a previous one.
    QCOMPARE(topic_pages::showsNextHundred(0, displayed), pages > 1);
    QCOMPARE(topic_pages::hasNext(0, displayed), pages > 1);
    QVERIFY(!topic_pages::hasPrev(0));
    // std::max keeps the clamp at 0 for the empty row, where pages - 1 would be -1.
    QCOMPARE(topic_pages::clampPage(999, displayed), std::max(0, pages - 1));
    QCOMPARE(topic_pages::clampPage(-4, displayed), 0);
    // stripPages - 1 is the last strip page, which offers load-more when no filter is set,
    // including page 0 of an empty list.
    QVERIFY(topic_pages::showsLoadMore(stripPages - 1, displayed, CommentFilterLevel::all));
}

void TestTopicPages::pageRanges()
{
    // Page 1 of 101 starts at index 100 and holds only the last comment.
    const auto r = topic_pages::pageRange(1, 101);
    QCOMPARE(r.first, 100);
    QCOMPARE(r.size(), 1);
    QCOMPARE(topic_pages::pageRange(0, 101).size(), 100);
    // A page past the end yields an empty range instead of failing.
    QCOMPARE(topic_pages::pageRange(5, 101).size(), 0); // past the end: an empty page
    // The indicator counts pages from 1, so page 0 of 2 reads "1 / 2".
    QCOMPARE(topic_pages::pageIndicator(0, 101), QStringLiteral("1 / 2"));
    QCOMPARE(topic_pages::pageOfIndex(99), 0);
    QCOMPARE(topic_pages::pageOfIndex(100), 1);
}

// All the rows use 250 displayed comments, so page 2 is the last page. Each row after the first
// keeps the loading case and changes one input.
void TestTopicPages::loadsMoreOnlyAtTheEndOfTheLastUnfilteredPage_data()
{
    QTest::addColumn<bool>("restoring");
    QTest::addColumn<bool>("loadingMore");
    QTest::addColumn<bool>("laidOut");
    QTest::addColumn<CommentFilterLevel>("filter");
    QTest::addColumn<int>("page");
    QTest::addColumn<double>("extentAfter");
    QTest::addColumn<qint64>("sinceUs");
    QTest::addColumn<bool>("load");
    const auto all = CommentFilterLevel::all;
    // 250 displayed comments: pages 0, 1, 2.
    QTest::newRow("at the end") << false << false << true << all << 2 << 300.0 << qint64(5'000'000) << true;
    // 300.0 points left still loads but 300.5 does not, so the distance limit of 300 is inclusive.
    QTest::newRow("301 points left") << false << false << true << all << 2 << 300.5 << qint64(5'000'000) << false;
    // 5,000,000 µs since the last load passes but 4,999,999 µs does not, so the gap must be at
    // least 5 seconds.
    QTest::newRow("exactly 5 s is not more") << false << false << true << all << 2 << 0.0 << qint64(4'999'999) << false;
    QTest::newRow("not the last page") << false << false << true << all << 1 << 0.0 << qint64(9'000'000) << false;
    QTest::newRow("filtered") << false << false << true << CommentFilterLevel::positive << 2 << 0.0
                              << qint64(9'000'000) << false;
    QTest::newRow("restoring") << true << false << true << all << 2 << 0.0 << qint64(9'000'000) << false;
    QTest::newRow("already loading") << false << true << true << all << 2 << 0.0 << qint64(9'000'000) << false;
    QTest::newRow("not laid out") << false << false << false << all << 2 << 0.0 << qint64(9'000'000) << false;
}

void TestTopicPages::loadsMoreOnlyAtTheEndOfTheLastUnfilteredPage()
{
    topic_pages::LoadMoreInput in;
    QFETCH(bool, restoring);
    QFETCH(bool, loadingMore);
    QFETCH(bool, laidOut);
    QFETCH(CommentFilterLevel, filter);
    QFETCH(int, page);
    QFETCH(double, extentAfter);
    QFETCH(qint64, sinceUs);
    QFETCH(bool, load);
    in.restoring = restoring;
    in.loadingMore = loadingMore;
    in.laidOut = laidOut;
    in.filter = filter;
    in.page = page;
    // Fixed at 250 to match the pages named in the data rows.
    in.displayedCount = 250;
    in.extentAfter = extentAfter;
    in.sinceLastLoadUs = sinceUs;
    QCOMPARE(topic_pages::shouldLoadMore(in), load);
}

void TestTopicPages::showsControlsForThePage()
{
    // Load-more is offered neither on a page before the last nor on the last page while a filter
    // is active.
    QVERIFY(!topic_pages::showsLoadMore(1, 250, CommentFilterLevel::all));
    QVERIFY(!topic_pages::showsLoadMore(2, 250, CommentFilterLevel::popular));
    QCOMPARE(topic_pages::loadMoreLabel(false), QStringLiteral("さらに読み込む"));
    QCOMPARE(topic_pages::loadMoreLabel(true), QStringLiteral("読み込み中…"));
    // The continue control needs a positive comment number, a false second argument and the
    // unfiltered level. Each of the next three lines breaks exactly one of these.
    QVERIFY(topic_pages::showsContinue(42, false, CommentFilterLevel::all));
    QVERIFY(!topic_pages::showsContinue(42, true, CommentFilterLevel::all));
    QVERIFY(!topic_pages::showsContinue(42, false, CommentFilterLevel::legend));
    QVERIFY(!topic_pages::showsContinue(0, false, CommentFilterLevel::all));
    QCOMPARE(topic_pages::continueLabel(42), QStringLiteral("続き: No.42"));
    // A count of 0 with 57 shows 57, and 60 with 57 shows 60. Without a filter, the date and the
    // count are joined by " • ".
    QCOMPARE(topic_pages::subtitle(QStringLiteral("2024/01/02 10:00"), 0, 57, CommentFilterLevel::all, 0),
             QStringLiteral("2024/01/02 10:00 • コメント: 57"));
    QCOMPARE(topic_pages::subtitle(QStringLiteral("x"), 60, 57, CommentFilterLevel::all, 0),
             QStringLiteral("x • コメント: 60"));
}

void TestTopicPages::restoreDecidesItsTarget_data()
{
    // A target of 0 stands for none and is passed on as std::nullopt.
    QTest::addColumn<int>("targetNo"); // 0: none given
    QTest::addColumn<bool>("loading");
    QTest::addColumn<int>("saved");
    QTest::addColumn<int>("decision");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("done");
    using D = ScrollRestore::Decision;
    QTest::newRow("saved position") << 0 << false << 250 << int(D::run) << 250 << false;
    QTest::newRow("explicit target wins") << 40 << false << 250 << int(D::run) << 40 << false;
    // A saved position of 0 means nothing to restore. The restore ends as done without running.
    QTest::newRow("nothing saved") << 0 << false << 0 << int(D::nothing) << 0 << true;
    // While loading, the restore is skipped and is not done, so a later begin can still run it.
    QTest::newRow("still loading") << 0 << true << 250 << int(D::skip) << 0 << false;
}

void TestTopicPages::restoreDecidesItsTarget()
{
    QFETCH(int, targetNo);
    QFETCH(bool, loading);
    QFETCH(int, saved);
    QFETCH(int, decision);
    QFETCH(int, target);
    QFETCH(bool, done);
    ScrollRestore r;
    const auto d = r.begin(targetNo > 0 ? std::optional<int>(targetNo) : std::nullopt, loading, saved);
    QCOMPARE(int(d), decision);
    // restoring() is true exactly when begin returned run, and target() is checked only then.
    QCOMPARE(r.restoring(), d == ScrollRestore::Decision::run);
    if (d == ScrollRestore::Decision::run)
        QCOMPARE(r.target(), target);
    QCOMPARE(r.done(), done);
}

void TestTopicPages::restoreRunsOnceWithoutTargetButAlwaysForJumps()
{
    ScrollRestore r;
    QCOMPARE(r.begin(std::nullopt, false, 250), ScrollRestore::Decision::run);
    // While one restore runs, a second begin is skipped even when it has a jump target.
    QCOMPARE(r.begin(17, false, 250), ScrollRestore::Decision::skip); // one restore at a time
    QCOMPARE(r.showTargetAt(249), 2);
    // The restore page gets a boost only while a restore is under way. It is gone once finish
    // follows a successful seek.
    QVERIFY(r.boostRestorePage());
    r.startSeek();
    QVERIFY(r.nextAttempt());
    r.seekSucceeded();
    r.finish();
    QVERIFY(!r.restoring());
    QVERIFY(!r.boostRestorePage());
    QCOMPARE(r.restorePage(), std::nullopt);
    QVERIFY(r.done());
    QVERIFY(!r.wantsAttemptAfterChange(false, false));
    // After a successful restore, begin without a target is skipped, so the saved position is
    // restored once. An explicit jump still runs and takes its own target.
    QCOMPARE(r.begin(std::nullopt, false, 300), ScrollRestore::Decision::skip);
    QCOMPARE(r.begin(17, false, 300), ScrollRestore::Decision::run);
    QCOMPARE(r.target(), 17);
}

void TestTopicPages::seekGivesUpAfterItsAttempts()
{
    ScrollRestoreTimings t;
    // With three attempts allowed, nextAttempt returns true three times and then false.
    t.maxSeekAttempts = 3;
    ScrollRestore r(t);
    QCOMPARE(r.begin(5, false, 0), ScrollRestore::Decision::run);
    r.startSeek();
    int tries = 0;
    while (r.nextAttempt())
        ++tries;
    QCOMPARE(tries, 3);
    r.finish();
    // Running out of attempts is not success, so the restore is not done. Later changes may retry
    // it, but not when either flag passed to wantsAttemptAfterChange is true.
    QVERIFY(!r.done());
    QVERIFY(r.wantsAttemptAfterChange(false, false));
    QVERIFY(!r.wantsAttemptAfterChange(true, false));
    QVERIFY(!r.wantsAttemptAfterChange(false, true));
    // A restore built without timings uses the defaults of 60 seek attempts and a 50 ms settle.
    QCOMPARE(ScrollRestore().timings().maxSeekAttempts, 60);
    QCOMPARE(ScrollRestore().timings().settleMs, 50);
}

void TestTopicPages::automaticRestoresStopAfterFailedRuns()
{
    // A saved comment the board refuses or lacks: retried a frame later,
    // a few times, then left to the reader's "続き" button.
    ScrollRestore r;
    QCOMPARE(r.retryDelayMs(), 16);
    // Three failed runs of the automatic restore are allowed. After the third, neither a change
    // nor a failed seek triggers another try.
    for (int run = 0; run < 3; ++run) {
        QVERIFY(r.wantsAttemptAfterChange(false, false));
        QCOMPARE(r.begin(std::nullopt, false, 500), ScrollRestore::Decision::run);
        r.finish();
        r.runFailed();
    }
    QVERIFY(!r.wantsAttemptAfterChange(false, false));
    QVERIFY(!r.retriesAfterFailedSeek(true));
    QCOMPARE(r.begin(std::nullopt, false, 500), ScrollRestore::Decision::skip);
    // A jump still runs, and a success counts again from zero.
    QCOMPARE(r.begin(12, false, 500), ScrollRestore::Decision::run);
    r.seekSucceeded();
    r.finish();
    // The successful jump sets the failure count back to zero.
    QCOMPARE(r.failedRuns(), 0);
    // The reader's own request starts counting again.
    ScrollRestore again;
    for (int run = 0; run < 3; ++run)
        again.runFailed();
    // resetFailures clears the count that blocked the automatic restore, so begin runs again.
    again.resetFailures();
    QCOMPARE(again.begin(std::nullopt, false, 500), ScrollRestore::Decision::run);
}

void TestTopicPages::waitsForLayoutWithinPollLimit()
{
    ScrollRestoreTimings t;
    // Polls every 1 ms at most 5 times, so a condition that never holds ends quickly.
    t.pollMs = 1;
    t.maxPolls = 5;
    int polls = 0;
    const bool never = testing_support::waitFor(ScrollRestore::waitUntil([&] { ++polls; return false; }, {}, t));
    QVERIFY(!never);
    QCOMPARE(polls, 6); // one look before each pause and one after the last
    polls = 0;
    // The wait returns true as soon as the condition holds, here on its third look, without using
    // the remaining polls.
    const bool third = testing_support::waitFor(ScrollRestore::waitUntil([&] { return ++polls == 3; }, {}, t));
    QVERIFY(third);
    QCOMPARE(polls, 3);
    // A second callable that returns false ends the wait with false.
    const bool gone = testing_support::waitFor(ScrollRestore::waitUntil([] { return false; }, [] { return false; }, t));
    QVERIFY(!gone);
}

// A wait whose owner goes ends then, not at its next poll: at the end of
// the program no timer fires again, and a wait left suspended is never freed.
void TestTopicPages::ownedWaitEndsWithItsOwner()
{
    ScrollRestoreTimings t;
    // A one-hour poll means only the owner's destruction can end this wait within the 5-second
    // limit below.
    t.pollMs = 3600 * 1000;
    t.maxPolls = 3;
    auto owner = std::make_unique<QObject>();
    std::optional<bool> result;
    // The values reach the coroutine as parameters, which are kept in its frame, rather than as
    // captures of the lambda.
    auto wait = [](ScrollRestoreTimings timings, QObject *o, std::optional<bool> *out) -> QCoro::Task<> {
        *out = co_await ScrollRestore::waitUntil([] { return false; }, {}, timings, o);
    };
    auto running = wait(t, owner.get(), &result);
    // The task ran up to its first suspension and is now waiting, so no result is set yet.
    QVERIFY(!result);
    // Destroying the owner ends the wait, which completes with false.
    owner.reset();
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 5000);
    QCOMPARE(*result, false);

    // The pause itself: its time ends it; an owner gone before it starts ends it at once.
    QObject alive;
    bool over = false;
    auto pause = [](QObject *o, std::chrono::milliseconds d, bool *done) -> QCoro::Task<> {
        co_await pauseFor(o, d);
        *done = true;
    };
    // A 5 ms pause with a live owner ends when its time runs out, not during the call.
    auto timed = pause(&alive, std::chrono::milliseconds(5), &over);
    QVERIFY(!over);
    QTRY_VERIFY_WITH_TIMEOUT(over, 5000);
    over = false;
    // With no owner, the pause finishes during the call itself, so the flag is already set on the
    // next line.
    auto none = pause(nullptr, std::chrono::hours(1), &over);
    QVERIFY(over);
}

// Creates a QCoreApplication without a GUI. Its event loop drives the timers and coroutines above,
// and the moc include provides the Q_OBJECT code for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestTopicPages)
#include "test_topicpages.moc"
