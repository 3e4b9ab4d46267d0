#pragma once
// The background watch: while lumie runs (minimised, or with its window
// closed to the tray, too) it runs the new-comment check of the history and
// then the clip reply check at the set interval. Never two runs at once, and
// never while a check started by hand runs (a run that falls due then starts
// once that one has ended). A run that met a network failure doubles the
// next wait, up to four hours; a run that went through brings the wait back
// to the interval. The first run comes one interval after the watch is
// switched on, never at start.
#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class BackgroundWatch : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        bool networkFailed = false; // the run stopped early: the board could not be reached
    };
    // One run: the checks, one after the other.
    using Run = std::function<QCoro::Task<Outcome>()>;
    // True while a check started by hand runs.
    using Busy = std::function<bool()>;
    using Clock = std::function<QDateTime()>;

    static constexpr std::chrono::minutes longestWait{4 * 60};
    // How often a due run looks again whether a check by hand has ended.
    static constexpr std::chrono::seconds busyRetry{5};

    BackgroundWatch(Run run, Busy busy, QObject *parent = nullptr);

    // Tests: the time the schedule reads (the system clock by default).
    void setClock(Clock clock) { _clock = std::move(clock); }

    // Switching on (or changing the interval) counts the wait from now.
    void configure(bool enabled, std::chrono::minutes interval);
    bool isEnabled() const { return _enabled; }
    std::chrono::minutes interval() const { return _interval; }

    // The board could not be reached at start: the first wait is doubled, as
    // after a run that failed.
    void noteUnreachableAtStart();

    bool isRunning() const { return _running; }
    int failuresInARow() const { return _failures; }
    // The wait after the last run (or after switching on): the interval,
    // doubled for each failed run in a row, at most longestWait.
    std::chrono::minutes currentWait() const;
    // When the next run falls due; invalid while the watch is off.
    QDateTime nextRunAt() const;

    // Starts a run now unless one runs (the watch's or one by hand), whether
    // the watch is on or not; completes when it has ended. False: none started.
    QCoro::Task<bool> runNow();

    // Starts the run that is due, if any and nothing runs. The timer calls it;
    // tests call it after moving their clock.
    void poll();

signals:
    void runStarted();
    void runFinished(bool networkFailed);

private:
    QDateTime _now() const { return _clock ? _clock() : QDateTime::currentDateTime(); }
    QCoro::Task<> _run();
    void _arm();

    Run _runChecks;
    Busy _busy;
    Clock _clock;
    QTimer _timer;
    bool _enabled = false;
    std::chrono::minutes _interval{30};
    bool _running = false;
    int _failures = 0;
    QDateTime _since; // the start of the current wait
};
