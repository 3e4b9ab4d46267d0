/*
 * Schedules the check runs. configure and noteUnreachableAtStart set the start of the wait, and
 * currentWait doubles it for each failure in a row. _arm starts a coarse timer of at most a
 * minute, whose timeout calls poll; poll either rearms, retries while a check by hand is busy, or
 * starts _run. _run awaits the Run callback, counts the failure or clears the count, restarts the
 * wait from the end of the run and rearms. runNow also goes through _run, so the _running flag
 * keeps runs from overlapping.
 */
#include "logic/backgroundwatch.h"

#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>

Q_LOGGING_CATEGORY(lumieWatch, "lumie.watch")

namespace {
// A timer longer than this may oversleep a suspended machine's resume; the
// schedule is read from the clock at every wake-up anyway.
constexpr std::chrono::minutes longestTimer{1};
} // namespace

BackgroundWatch::BackgroundWatch(Run run, Busy busy, QObject *parent)
    : QObject(parent), _runChecks(std::move(run)), _busy(std::move(busy))
{
    _timer.setSingleShot(true);
    _timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&_timer, &QTimer::timeout, this, &BackgroundWatch::poll);
}

void BackgroundWatch::configure(bool enabled, std::chrono::minutes interval)
{
    // The same settings again do not restart the wait.
    if (enabled == _enabled && interval == _interval)
        return;
    _enabled = enabled;
    // The interval is at least one minute; zero or a negative value becomes 1.
    _interval = std::max(interval, std::chrono::minutes(1));
    // Switching off leaves _since as it was; only an enabling call restarts the wait from now.
    if (enabled)
        _since = _now();
    qCDebug(lumieWatch).noquote() << QStringLiteral("⏰ [watch] %1, every %2 min")
                                         .arg(enabled ? QStringLiteral("on") : QStringLiteral("off"))
                                         .arg(_interval.count());
    _arm();
}

void BackgroundWatch::noteUnreachableAtStart()
{
    // At least one failure: with a 30-minute interval the first wait becomes 60 minutes. A higher
    // count is kept.
    _failures = std::max(_failures, 1);
    _since = _now();
    _arm();
}

std::chrono::minutes BackgroundWatch::currentWait() const
{
    std::chrono::minutes wait = _interval;
    // Doubling stops once the wait reaches longestWait, so a long failure count cannot overflow.
    // Example: 45 minutes with 3 failures gives 90, 180, 360, and the min returns 240.
    for (int i = 0; i < _failures && wait < longestWait; ++i)
        wait *= 2;
    return std::min(wait, std::chrono::minutes(longestWait));
}

QDateTime BackgroundWatch::nextRunAt() const
{
    if (!_enabled)
        return {};
    return _since.addSecs(std::chrono::duration_cast<std::chrono::seconds>(currentWait()).count());
}

void BackgroundWatch::_arm()
{
    _timer.stop();
    if (!_enabled || _running)
        return;
    // A run already due gives 0, so the timer fires at once; otherwise the timer is capped at one
    // minute and poll reads the clock again.
    const qint64 dueInMs = std::max<qint64>(0, _now().msecsTo(nextRunAt()));
    _timer.start(std::chrono::milliseconds(std::min<qint64>(dueInMs, std::chrono::milliseconds(longestTimer).count())));
}

void BackgroundWatch::poll()
{
    if (!_enabled || _running)
        return;
    // Woken before the due time (the one-minute cap): arm again and wait.
    if (_now() < nextRunAt()) {
        _arm();
        return;
    }
    // The timer is started directly: _arm would compute a wait of 0 for a run already due and poll
    // would spin. busyRetry spaces the looks.
    if (_busy && _busy()) {
        // Due, but a check by hand runs: start once it has ended.
        _timer.start(std::chrono::duration_cast<std::chrono::milliseconds>(busyRetry));
        return;
    }
    _run();
}

QCoro::Task<bool> BackgroundWatch::runNow()
{
    // _enabled is not checked here, so runNow works with the watch switched off.
    if (_running || (_busy && _busy()))
        co_return false;
    co_await _run();
    co_return true;
}

QCoro::Task<> BackgroundWatch::_run()
{
    QPointer<BackgroundWatch> self(this);
    _running = true;
    // The timer stays stopped during the run; _run rearms it when the run ends.
    _timer.stop();
    emit runStarted();
    qCDebug(lumieWatch).noquote() << QStringLiteral("🔎 [watch] run starts");
    Outcome outcome;
    // An exception leaves the default Outcome, with networkFailed false, so the failure count is
    // reset.
    try {
        outcome = co_await _runChecks();
    } catch (const std::exception &e) {
        qCDebug(lumieWatch).noquote() << QStringLiteral("⚠️ [watch] run failed: ") + QString::fromUtf8(e.what());
    }
    // The watch was destroyed while the checks ran: no member is touched.
    if (!self)
        co_return;
    _running = false;
    _failures = outcome.networkFailed ? _failures + 1 : 0;
    // The next wait counts from the end of this run.
    _since = _now();
    qCDebug(lumieWatch).noquote() << QStringLiteral("🔎 [watch] run ends%1; next in %2 min")
                                         .arg(outcome.networkFailed ? QStringLiteral(" early (board out of reach)") : QString())
                                         .arg(currentWait().count());
    emit runFinished(outcome.networkFailed);
    _arm();
}
