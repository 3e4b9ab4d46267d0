// The item measurer of a page and the position arithmetic built on it.
#include "logic/readingposition.h"
#include "logic/variablelistmeasurer.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

using Heights = QList<double>;

// A measurer whose first items were measured at the given heights.
VariableListMeasurer measured(int count, const Heights &heights)
{
    VariableListMeasurer m;
    // Capacity has to come first: onItemSize drops an index past the table (the "past the table"
    // row below), so heights reported before ensureCapacity would be lost. Items past
    // heights.size() keep the estimate.
    m.ensureCapacity(count);
    for (int i = 0; i < heights.size(); ++i)
        m.onItemSize(i, heights.at(i));
    return m;
}

// NaN and infinity are fed in as hostile offsets, heights and fractions.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

class TestMeasurer : public QObject {
    Q_OBJECT

private slots:
    void estimatesUnmeasuredItems();
    void mapsOffsetsToItems_data();
    void mapsOffsetsToItems();
    void mapsItemsToOffsets_data();
    void mapsItemsToOffsets();
    void ignoresSmallAndOutOfRangeHeights_data();
    void ignoresSmallAndOutOfRangeHeights();
    void resizingKeepsMeasuredHeights();
    void asksForCorrectionOnlyAboveThePendingTarget_data();
    void asksForCorrectionOnlyAboveThePendingTarget();
    void takesPositionFromPage_data();
    void takesPositionFromPage();
    void savesFromPageOnlyWhenSettled_data();
    void savesFromPageOnlyWhenSettled();
    void alignsWithSavedFraction_data();
    void alignsWithSavedFraction();
    void restoresPageOffsetWithinRange_data();
    void restoresPageOffsetWithinRange();
};

void TestMeasurer::estimatesUnmeasuredItems()
{
    // An unmeasured item is estimated at 150, so four fresh items total 600. heightAt answers
    // nullopt for index 4, one past the table, rather than an estimate.
    VariableListMeasurer m;
    QCOMPARE(m.totalHeight(), 0.0);
    m.ensureCapacity(4);
    QCOMPARE(m.count(), 4);
    QCOMPARE(m.heightAt(3), std::optional<double>(150.0));
    QCOMPARE(m.heightAt(4), std::nullopt);
    QCOMPARE(m.totalHeight(), 600.0);
}

void TestMeasurer::mapsOffsetsToItems_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<Heights>("heights");
    QTest::addColumn<int>("askCount");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("index");
    // Items 100, 50, 200 → tops 0, 100, 150; end 350.
    const Heights h{100, 50, 200};
    // offsetToIndex finds the item whose span, from its top up to but not including the next top,
    // holds y: 99.9 is still item 0 and exactly 100.0 is item 1.
    QTest::newRow("top") << 3 << h << 3 << 0.0 << 0;
    QTest::newRow("inside first") << 3 << h << 3 << 99.9 << 0;
    QTest::newRow("exact top of second") << 3 << h << 3 << 100.0 << 1;
    QTest::newRow("inside third") << 3 << h << 3 << 349.0 << 2;
    // Offsets at or past the end clamp to the last item, and negative ones to the first.
    QTest::newRow("end maps to last item") << 3 << h << 3 << 350.0 << 2;
    QTest::newRow("beyond the end") << 3 << h << 3 << 1e9 << 2;
    QTest::newRow("negative offset") << 3 << h << 3 << -20.0 << 0;
    // NaN is expected to land on item 0, the same as an offset below every top.
    QTest::newRow("NaN counts as smaller") << 3 << h << 3 << kNaN << 0;
    // An empty page still answers 0.
    QTest::newRow("empty page") << 0 << Heights{} << 0 << 500.0 << 0;
    // askCount limits the search to the first items: with 2, offset 300 is past item 1's end at
    // 150 and clamps to item 1.
    QTest::newRow("count below table") << 3 << h << 2 << 300.0 << 1;
    // Ten estimated items of 150: 451 / 150 ≈ 3.01, so the offset falls in item 3, which spans 450
    // to 600.
    QTest::newRow("estimates") << 10 << Heights{} << 10 << 451.0 << 3;
}

void TestMeasurer::mapsOffsetsToItems()
{
    QFETCH(int, count);
    QFETCH(Heights, heights);
    QFETCH(int, askCount);
    QFETCH(double, y);
    QFETCH(int, index);
    VariableListMeasurer m = measured(count, heights);
    QCOMPARE(m.offsetToIndex(askCount, y), index);
}

void TestMeasurer::mapsItemsToOffsets_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("offset");
    // Items 100, 50, 200 → tops 0, 100, 150; total 350.
    QTest::newRow("negative") << -3 << 0.0;
    QTest::newRow("first") << 0 << 0.0;
    QTest::newRow("second") << 1 << 100.0;
    QTest::newRow("third") << 2 << 150.0;
    QTest::newRow("one past the end is the total") << 3 << 350.0;
    QTest::newRow("far past the end") << 99 << 350.0;
}

void TestMeasurer::mapsItemsToOffsets()
{
    QFETCH(int, index);
    QFETCH(double, offset);
    VariableListMeasurer m = measured(3, {100, 50, 200});
    QCOMPARE(m.indexToOffset(index), offset);
}

void TestMeasurer::ignoresSmallAndOutOfRangeHeights_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("total");
    // Two items of 150.
    QTest::newRow("same height") << 0 << 150.0 << 300.0;
    QTest::newRow("0.49 more") << 0 << 150.49 << 300.0;
    QTest::newRow("0.49 less") << 1 << 149.51 << 300.0;
    QTest::newRow("0.5 more counts") << 0 << 150.5 << 300.5;
    // Item 1 measured at 40 replaces its estimate: 150 + 40 = 190.
    QTest::newRow("real change") << 1 << 40.0 << 190.0;
    // Indexes outside the table and a NaN height change nothing.
    QTest::newRow("negative index") << -1 << 10.0 << 300.0;
    QTest::newRow("past the table") << 2 << 10.0 << 300.0;
    QTest::newRow("NaN height") << 0 << kNaN << 300.0;
}

void TestMeasurer::ignoresSmallAndOutOfRangeHeights()
{
    QFETCH(int, index);
    QFETCH(double, height);
    QFETCH(double, total);
    // Two unmeasured items, each estimated at 150.
    VariableListMeasurer m = measured(2, {});
    m.onItemSize(index, height);
    QCOMPARE(m.totalHeight(), total);
}

void TestMeasurer::resizingKeepsMeasuredHeights()
{
    // Measured 10, 20 and 30; the offset one past the end is their sum, 60.
    VariableListMeasurer m = measured(3, {10, 20, 30});
    QCOMPARE(m.indexToOffset(3), 60.0);
    m.ensureCapacity(5); // grows with estimates, sums recomputed
    // Growing to five appends two estimates: 60 + 150 + 150 = 360, so the measured heights survive
    // the resize.
    QCOMPARE(m.totalHeight(), 360.0);
    m.ensureCapacity(2); // cut
    // Cutting to two keeps the first two measured heights, 10 + 20 = 30; 25 then lies in item 1,
    // whose top is 10.
    QCOMPARE(m.totalHeight(), 30.0);
    QCOMPARE(m.offsetToIndex(2, 25.0), 1);
    // Shrinking to zero empties the table; offsetToIndex still answers 0 for an empty count.
    m.ensureCapacity(0);
    QCOMPARE(m.totalHeight(), 0.0);
    QCOMPARE(m.offsetToIndex(0, 0.0), 0);
}

void TestMeasurer::asksForCorrectionOnlyAboveThePendingTarget_data()
{
    // onItemSize returns true, asking for a scroll correction, when a pending target is set and
    // the changed item is at or above it.
    QTest::addColumn<int>("target"); // -1: none
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("correct");
    QTest::newRow("no seek") << -1 << 0 << 300.0 << false;
    QTest::newRow("item above the target") << 5 << 2 << 300.0 << true;
    QTest::newRow("the target itself") << 5 << 5 << 300.0 << true;
    QTest::newRow("item below the target") << 5 << 6 << 300.0 << false;
    // 150.2 is under the 0.5 threshold, so the height is ignored and no correction is asked.
    QTest::newRow("change below threshold") << 5 << 2 << 150.2 << false;
}

void TestMeasurer::asksForCorrectionOnlyAboveThePendingTarget()
{
    QFETCH(int, target);
    QFETCH(int, index);
    QFETCH(double, height);
    QFETCH(bool, correct);
    // Ten items at the 150 estimate, so the target's top starts at 150 × target.
    VariableListMeasurer m = measured(10, {});
    if (target >= 0)
        m.setPendingTarget(target);
    QCOMPARE(m.onItemSize(index, height), correct);
    if (correct) // the jump keeps the target where the new heights put it
        QCOMPARE(m.indexToOffset(*m.pendingTarget()), 150.0 * target + (index < target ? height - 150.0 : 0.0));
}

void TestMeasurer::takesPositionFromPage_data()
{
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("item");
    QTest::addColumn<double>("fraction");
    // Items 100, 0 (collapsed), 200.
    QTest::newRow("top") << 0.0 << 0 << 0.0;
    QTest::newRow("quarter into first") << 25.0 << 0 << 0.25;
    // Item 1 has height 0, so items 1 and 2 both start at 100; the offset goes to item 2, whose
    // span is not empty.
    QTest::newRow("collapsed item is skipped") << 100.0 << 2 << 0.0;
    // (200 - 100) / 200 = 0.5 into the third item.
    QTest::newRow("half into third") << 200.0 << 2 << 0.5;
    // Past the end the last item is kept with fraction 1.0; above the top gives item 0 at 0.
    QTest::newRow("beyond the end is capped") << 900.0 << 2 << 1.0;
    QTest::newRow("above the top") << -50.0 << 0 << 0.0;
}

void TestMeasurer::takesPositionFromPage()
{
    QFETCH(double, y);
    QFETCH(int, item);
    QFETCH(double, fraction);
    VariableListMeasurer m = measured(3, {100, 0, 200});
    const auto p = reading::positionOnPage(m, 3, y);
    QVERIFY(p);
    QCOMPARE(p->itemIndex, item);
    QCOMPARE(p->fraction, fraction);

    // A measurer with no items and count 0 gives no position at all.
    VariableListMeasurer empty;
    QVERIFY(!reading::positionOnPage(empty, 0, y));
}

void TestMeasurer::savesFromPageOnlyWhenSettled_data()
{
    QTest::addColumn<bool>("restoring");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<bool>("laidOut");
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("index"); // -1: nothing saved
    QTest::addColumn<double>("fraction");
    // The page shows controller positions 200, 201, 205 (hidden ones between), 100 points each; y = 150.
    QTest::newRow("saves the comment's controller position") << false << false << true << 300 << 3 << 201 << 0.5;
    // Each of these states stops the save: a restore in progress, a filter other than all, a page
    // not yet laid out, an empty controller, or an empty page.
    QTest::newRow("restoring") << true << false << true << 300 << 3 << -1 << 0.0;
    QTest::newRow("filtered") << false << true << true << 300 << 3 << -1 << 0.0;
    QTest::newRow("not laid out") << false << false << false << 300 << 3 << -1 << 0.0;
    QTest::newRow("controller empty") << false << false << true << 0 << 3 << -1 << 0.0;
    QTest::newRow("page empty") << false << false << true << 300 << 0 << -1 << 0.0;
}

void TestMeasurer::savesFromPageOnlyWhenSettled()
{
    QFETCH(bool, restoring);
    QFETCH(bool, filtered);
    QFETCH(bool, laidOut);
    QFETCH(int, held);
    QFETCH(int, pageSize);
    QFETCH(int, index);
    QFETCH(double, fraction);
    // mid trims the page's positions to pageSize, so the page-empty row passes an empty list while
    // the measurer still holds three rows.
    const QList<int> positions = QList<int>{200, 201, 205}.mid(0, pageSize);
    VariableListMeasurer m;
    reading::PageState state;
    state.restoring = restoring;
    state.filter = filtered ? CommentFilterLevel::positive : CommentFilterLevel::all;
    state.laidOut = laidOut;
    state.controllerCommentCount = held;
    state.scrollOffset = 150.0;
    // Three rows measured at 100 put 150 halfway into row 1.
    m.ensureCapacity(3);
    for (int i = 0; i < 3; ++i)
        m.onItemSize(i, 100.0);
    const auto got = reading::saveFromPage(state, positions, m);
    QCOMPARE(got ? got->commentIndex : -1, index);
    if (got)
        QCOMPARE(got->fraction, fraction);
}

void TestMeasurer::alignsWithSavedFraction_data()
{
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<double>("maxExtent");
    QTest::addColumn<double>("offset"); // -1: no move
    // alignedOffset adds the saved fraction of the comment's height to its top: 1000 + 200 × 0.5 =
    // 1100.
    QTest::newRow("half") << 200.0 << 0.5 << 5000.0 << 1100.0;
    // A fraction of 1.0 is used as 0.9999, giving 1199.98, which stays below the comment's end at
    // 1200.
    QTest::newRow("whole comment applied as 0.9999") << 200.0 << 1.0 << 5000.0 << 1000.0 + 200.0 * 0.9999;
    // The result is clamped to maxExtent, so 1100 becomes 1050.
    QTest::newRow("limited by the range") << 200.0 << 0.5 << 1050.0 << 1050.0;
    // A zero fraction, an unmeasured comment, or a NaN or infinite fraction asks for no move.
    QTest::newRow("no fraction") << 200.0 << 0.0 << 5000.0 << -1.0;
    QTest::newRow("not measured") << 0.0 << 0.5 << 5000.0 << -1.0;
    QTest::newRow("NaN fraction") << 200.0 << kNaN << 5000.0 << -1.0;
    QTest::newRow("infinite fraction") << 200.0 << kInf << 5000.0 << -1.0;
}

void TestMeasurer::alignsWithSavedFraction()
{
    QFETCH(double, height);
    QFETCH(double, fraction);
    QFETCH(double, maxExtent);
    QFETCH(double, offset);
    const auto got = reading::alignedOffset(1000.0, height, fraction, maxExtent);
    // value_or(-1.0) turns no move into the -1 the data rows use.
    QCOMPARE(got.value_or(-1.0), offset);
}

void TestMeasurer::restoresPageOffsetWithinRange_data()
{
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("maxExtent");
    QTest::addColumn<double>("result"); // -1: no jump
    // restoredPageOffset caps the saved offset at maxExtent, so 3000 becomes 1000.
    QTest::newRow("inside") << 300.0 << 1000.0 << 300.0;
    QTest::newRow("clamped") << 3000.0 << 1000.0 << 1000.0;
    // A zero offset gives no jump, and neither does a list that cannot scroll because maxExtent is
    // 0.
    QTest::newRow("zero") << 0.0 << 1000.0 << -1.0;
    QTest::newRow("list shorter than viewport") << 300.0 << 0.0 << -1.0;
}

void TestMeasurer::restoresPageOffsetWithinRange()
{
    QFETCH(double, offset);
    QFETCH(double, maxExtent);
    QFETCH(double, result);
    QCOMPARE(reading::restoredPageOffset(offset, maxExtent).value_or(-1.0), result);
}

// Runs the cases under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestMeasurer)
#include "test_measurer.moc"
