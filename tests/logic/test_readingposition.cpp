// The reading position: debounced, forward-only saves into a real
// preferences file, held back right after the comment list changed.
#include "logic/readingposition.h"
#include "storage/preferences.h"

#include <QTemporaryDir>
#include <QtTest>

#include <limits>

namespace {

// Topic id under which positions are stored; kTopic + 1 and + 2 give separate keys within one
// case.
constexpr qint64 kTopic = 77;

// Comments numbered index + 1 (an empty list answers nothing).
std::optional<int> numberAt(int index, int count)
{
    // An empty list has no number, which leaves a scheduled save with nothing to write.
    if (count == 0)
        return std::nullopt;
    // Clamped into the list: index 500 of 100 gives No. 100, and -4 gives No. 1.
    return std::clamp(index, 0, count - 1) + 1;
}

} // namespace

class TestReadingPosition : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();

    void keepsOnlyForwardPositions_data();
    void keepsOnlyForwardPositions();
    void threeQuickSavesWriteOnceTheLast();
    void saveDuringFreezeWaitsForItsEndPlus80();
    void flushWritesAtOnceAndRememberOffWritesNothing();
    void clampsIndexAndFraction_data();
    void clampsIndexAndFraction();
    void clearsFractionOnlyAndForgets();

private:
    // init swaps in a new shared Preferences, so this reads whichever file the current case uses.
    Preferences &prefs() { return Preferences::shared(); }
    QTemporaryDir _dir;
    int _round = 0;
};

void TestReadingPosition::init()
{
    QVERIFY(_dir.isValid());
    // Runs before every test function and data row. The counter gives each run a new file, so
    // nothing stored carries over.
    Preferences::setShared(std::make_unique<Preferences>(_dir.filePath(QStringLiteral("prefs%1.ini").arg(++_round))));
}

// Drops the shared Preferences before the test object, and with it the temporary directory, goes
// away.
void TestReadingPosition::cleanupTestCase() { Preferences::setShared(nullptr); }

void TestReadingPosition::keepsOnlyForwardPositions_data()
{
    QTest::addColumn<int>("no");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<int>("savedNo");
    QTest::addColumn<double>("savedFraction");
    // Stored before: No. 20 at 0.5.
    QTest::newRow("later comment") << 21 << 0.0 << 21 << 0.0;
    QTest::newRow("earlier comment") << 19 << 0.9 << 20 << 0.5;
    QTest::newRow("same comment further") << 20 << 0.7 << 20 << 0.7;
    QTest::newRow("same comment same fraction") << 20 << 0.5 << 20 << 0.5;
    QTest::newRow("same comment back") << 20 << 0.2 << 20 << 0.5;
    // A whole comment is stored as exactly 1.0.
    QTest::newRow("whole comment stored as 1.0") << 20 << 1.0 << 20 << 1.0;
}

void TestReadingPosition::keepsOnlyForwardPositions()
{
    QFETCH(int, no);
    QFETCH(double, fraction);
    QFETCH(int, savedNo);
    QFETCH(double, savedFraction);
    prefs().setInt(ReadingPosition::_kScroll(kTopic), 20);
    prefs().setReal(ReadingPosition::_kScrollFrac(kTopic), 0.5);
    // true turns remembering on; the lambda maps a list index to its comment number.
    ReadingPosition pos(kTopic, true, [](int i) { return numberAt(i, 100); });
    pos.load();
    QCOMPARE(pos.savedCommentNo(), 20);
    // schedule takes a list index, so no - 1 lands on comment no.
    pos.schedule(no - 1, fraction);
    pos.flush();
    QCOMPARE(pos.savedCommentNo(), savedNo);
    QCOMPARE(pos.savedLocalFraction(), savedFraction);
    QCOMPARE(prefs().getInt(ReadingPosition::_kScroll(kTopic)), std::optional<qint64>(savedNo));
    QCOMPARE(prefs().getReal(ReadingPosition::_kScrollFrac(kTopic)), std::optional<double>(savedFraction));
}

void TestReadingPosition::threeQuickSavesWriteOnceTheLast()
{
    ReadingPositionTimings t;
    t.debounceMs = 30;
    ReadingPosition pos(kTopic, true, [](int i) { return numberAt(i, 100); }, {}, t);
    // Written one by one, No. 50 would stay (the others are behind it); debounced, only No. 40 is written.
    pos.schedule(49, 0.1);
    pos.schedule(29, 0.1);
    pos.schedule(39, 0.3);
    // Each schedule replaces the pending position under the 30 ms debounce, and nothing is written
    // before it fires.
    QCOMPARE(pos.pendingDelayMs(), 30);
    QVERIFY(!prefs().contains(ReadingPosition::_kScroll(kTopic)));
    QTRY_VERIFY(!pos.hasPending());
    QCOMPARE(prefs().getInt(ReadingPosition::_kScroll(kTopic)), std::optional<qint64>(40));
    QCOMPARE(prefs().getReal(ReadingPosition::_kScrollFrac(kTopic)), std::optional<double>(0.3));
    // With nothing pending, pendingDelayMs is -1; the default save delay is 120 ms.
    QCOMPARE(ReadingPosition(kTopic, true, {}).pendingDelayMs(), -1);
    QCOMPARE(ReadingPosition(kTopic, true, {}).saveDelayMs(), 120);
}

void TestReadingPosition::saveDuringFreezeWaitsForItsEndPlus80()
{
    QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    // The clock is injected so the freeze can be stepped through without waiting.
    ReadingPosition pos(kTopic, true, [](int i) { return numberAt(i, 100); }, [&] { return now; });
    pos.freeze(); // the comment list just changed
    now = now.addMSecs(100);
    QVERIFY(pos.frozen());
    pos.schedule(5, 0.25);
    // The freeze lasts 350 ms. Since 100 have passed, the save waits the remaining 250 plus 80.
    QCOMPARE(pos.pendingDelayMs(), 330); // 250 left of the freeze, then 80
    now = now.addMSecs(300);
    QVERIFY(!pos.frozen());
    // Once the freeze is over, the delay is back to the normal 120 ms.
    QCOMPARE(pos.saveDelayMs(), 120);
    pos.schedule(6, 0.0); // replaces the pending one and restarts the timer
    QCOMPARE(pos.pendingDelayMs(), 120);
    QTRY_VERIFY(!pos.hasPending());
    // Index 6 is saved as No. 7.
    QCOMPARE(pos.savedCommentNo(), 7);
}

void TestReadingPosition::flushWritesAtOnceAndRememberOffWritesNothing()
{
    ReadingPosition pos(kTopic, true, [](int i) { return numberAt(i, 100); });
    pos.flush(); // nothing pending: nothing written
    QVERIFY(!prefs().contains(ReadingPosition::_kScroll(kTopic)));
    pos.schedule(9, 0.5);
    // flush writes the pending position at once and leaves nothing pending.
    pos.flush();
    QCOMPARE(pos.pendingDelayMs(), -1);
    QCOMPARE(prefs().getInt(ReadingPosition::_kScroll(kTopic)), std::optional<qint64>(10));

    prefs().setInt(ReadingPosition::_kScroll(kTopic + 1), 3);
    // false turns remembering off. load still reads the stored number, but schedule queues nothing
    // and flush writes nothing, not even a fraction.
    ReadingPosition clip(kTopic + 1, false, [](int i) { return numberAt(i, 100); });
    clip.load(); // still read: the continue button and unread navigation use it
    QCOMPARE(clip.savedCommentNo(), 3);
    clip.schedule(50, 0.5);
    QVERIFY(!clip.hasPending());
    clip.flush();
    QCOMPARE(prefs().getInt(ReadingPosition::_kScroll(kTopic + 1)), std::optional<qint64>(3));
    QVERIFY(!prefs().contains(ReadingPosition::_kScrollFrac(kTopic + 1)));

    // On an empty list the index has no number, so nothing is written.
    ReadingPosition empty(kTopic + 2, true, [](int i) { return numberAt(i, 0); });
    empty.schedule(0, 0.5);
    empty.flush();
    QVERIFY(!prefs().contains(ReadingPosition::_kScroll(kTopic + 2)));
}

void TestReadingPosition::clampsIndexAndFraction_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<int>("no");
    QTest::addColumn<double>("stored");
    QTest::newRow("index past the end") << 500 << 0.5 << 100 << 0.5;
    QTest::newRow("negative index") << -4 << 0.5 << 1 << 0.5;
    // Fractions are clamped to 0..1, and NaN or infinity is stored as 0.
    QTest::newRow("fraction above 1") << 3 << 7.0 << 4 << 1.0;
    QTest::newRow("negative fraction") << 3 << -1.0 << 4 << 0.0;
    QTest::newRow("NaN") << 3 << std::numeric_limits<double>::quiet_NaN() << 4 << 0.0;
    QTest::newRow("infinity") << 3 << std::numeric_limits<double>::infinity() << 4 << 0.0;
}

void TestReadingPosition::clampsIndexAndFraction()
{
    QFETCH(int, index);
    QFETCH(double, fraction);
    QFETCH(int, no);
    QFETCH(double, stored);
    ReadingPosition pos(kTopic, true, [](int i) { return numberAt(i, 100); });
    pos.schedule(index, fraction);
    pos.flush();
    QCOMPARE(prefs().getInt(ReadingPosition::_kScroll(kTopic)), std::optional<qint64>(no));
    QCOMPARE(prefs().getReal(ReadingPosition::_kScrollFrac(kTopic)), std::optional<double>(stored));
}

void TestReadingPosition::clearsFractionOnlyAndForgets()
{
    ReadingPosition pos(kTopic, true, [](int i) { return numberAt(i, 100); });
    pos.schedule(9, 0.5);
    pos.flush();
    // clearFractionOnly removes the fraction key and zeroes it in memory, but keeps comment number
    // 10.
    pos.clearFractionOnly();
    QCOMPARE(pos.savedLocalFraction(), 0.0);
    QVERIFY(!prefs().contains(ReadingPosition::_kScrollFrac(kTopic)));
    QCOMPARE(prefs().getInt(ReadingPosition::_kScroll(kTopic)), std::optional<qint64>(10));

    pos.schedule(50, 0.1); // pending when the position is forgotten: dropped with it
    // forget drops the pending save, deletes the stored number and resets savedCommentNo to 0.
    pos.forget();
    QVERIFY(!pos.hasPending());
    QVERIFY(!prefs().contains(ReadingPosition::_kScroll(kTopic)));
    QCOMPARE(pos.savedCommentNo(), 0);
    pos.schedule(0, 0.0); // from 0 again, the first comment is written
    pos.flush();
    QCOMPARE(prefs().getInt(ReadingPosition::_kScroll(kTopic)), std::optional<qint64>(1));
}

QTEST_GUILESS_MAIN(TestReadingPosition)
#include "test_readingposition.moc"
