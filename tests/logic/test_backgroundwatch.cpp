// The background watch's schedule, on a clock the test moves: the first run
// one interval after switching on, no overlap with a check by hand (a due
// run waits for it), no second run while one runs, the doubling wait after
// network failures up to four hours and the return to the interval.
#include "logic/backgroundwatch.h"

#include <QCoroTimer>
#include <QtTest>

#include "waitfor.h"

using namespace std::chrono_literals;
namespace ts = testing_support;

namespace {

// Runs the watch starts; each ends when the test says so, with its outcome.
struct Runs {
    int started = 0;
    bool held = false;
    bool failNext = false;
    BackgroundWatch::Run run()
    {
        return [this]() -> QCoro::Task<BackgroundWatch::Outcome> {
            ++started;
            const bool failed = failNext;
            while (held)
                co_await QCoro::sleepFor(1ms);
            co_return BackgroundWatch::Outcome{failed};
        };
    }
};

} // namespace

class TestBackgroundWatch : public QObject {
    Q_OBJECT

    QDateTime _now{QDate(2026, 12, 15), QTime(9, 0)};
    Runs _runs;
    bool _manual = false;

    std::unique_ptr<BackgroundWatch> makeWatch()
    {
        _runs = Runs{};
        _manual = false;
        auto watch = std::make_unique<BackgroundWatch>(_runs.run(), [this] { return _manual; });
        watch->setClock([this] { return _now; });
        return watch;
    }
    void advance(std::chrono::minutes by, BackgroundWatch &watch)
    {
        _now = _now.addSecs(std::chrono::duration_cast<std::chrono::seconds>(by).count());
        watch.poll();
        QCoreApplication::processEvents();
    }

private slots:
    void runsOnceAnIntervalAfterSwitchingOn()
    {
        auto watch = makeWatch();
        watch->poll();
        QCOMPARE(_runs.started, 0); // off: nothing
        watch->configure(true, 15min);
        QCOMPARE(watch->nextRunAt(), _now.addSecs(15 * 60));
        advance(14min, *watch);
        QCOMPARE(_runs.started, 0); // never at once
        advance(1min, *watch);
        QCOMPARE(_runs.started, 1);
        advance(14min, *watch);
        QCOMPARE(_runs.started, 1);
        advance(1min, *watch);
        QCOMPARE(_runs.started, 2);

        watch->configure(false, 15min);
        QVERIFY(!watch->nextRunAt().isValid());
        advance(60min, *watch);
        QCOMPARE(_runs.started, 2);
    }

    void changingTheIntervalCountsFromNow()
    {
        auto watch = makeWatch();
        watch->configure(true, 60min);
        advance(50min, *watch);
        watch->configure(true, 15min);
        advance(14min, *watch);
        QCOMPARE(_runs.started, 0);
        advance(1min, *watch);
        QCOMPARE(_runs.started, 1);
    }

    void aDueRunWaitsForTheCheckByHand()
    {
        auto watch = makeWatch();
        watch->configure(true, 15min);
        _manual = true;
        advance(20min, *watch);
        QCOMPARE(_runs.started, 0);
        QVERIFY(!ts::waitFor(watch->runNow())); // the tray's check neither
        QCOMPARE(_runs.started, 0);
        _manual = false;
        advance(0min, *watch); // the check by hand has ended
        QCOMPARE(_runs.started, 1);
    }

    void neverTwoRunsAtOnce()
    {
        auto watch = makeWatch();
        watch->configure(true, 15min);
        _runs.held = true;
        advance(15min, *watch);
        QCOMPARE(_runs.started, 1);
        QVERIFY(watch->isRunning());
        advance(30min, *watch);
        QVERIFY(!ts::waitFor(watch->runNow()));
        QCOMPARE(_runs.started, 1);
        _runs.held = false;
        QTRY_VERIFY(!watch->isRunning());
        // The wait counts from the end of the run.
        QCOMPARE(watch->nextRunAt(), _now.addSecs(15 * 60));
    }

    void networkFailuresDoubleTheWaitUpToFourHoursThenItReturns()
    {
        auto watch = makeWatch();
        watch->configure(true, 60min);
        _runs.failNext = true;
        QList<int> waits;
        for (int i = 0; i < 5; ++i) {
            advance(watch->currentWait(), *watch);
            QTRY_VERIFY(!watch->isRunning());
            waits << int(watch->currentWait().count());
        }
        QCOMPARE(_runs.started, 5);
        QCOMPARE(waits, (QList<int>{120, 240, 240, 240, 240}));

        _runs.failNext = false;
        advance(240min, *watch);
        QTRY_VERIFY(!watch->isRunning());
        QCOMPARE(_runs.started, 6);
        QCOMPARE(watch->currentWait(), 60min);
        QCOMPARE(watch->failuresInARow(), 0);
    }

    void anUnreachableBoardAtStartDelaysTheFirstRun()
    {
        auto watch = makeWatch();
        watch->configure(true, 15min);
        watch->noteUnreachableAtStart();
        advance(15min, *watch);
        QCOMPARE(_runs.started, 0);
        advance(15min, *watch);
        QCOMPARE(_runs.started, 1);
    }
};

QTEST_MAIN(TestBackgroundWatch)
#include "test_backgroundwatch.moc"
