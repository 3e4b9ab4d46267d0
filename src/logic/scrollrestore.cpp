/*
 * Implements the restore steps as flag changes plus a polling coroutine. begin decides whether a
 * run starts and records the target. showTargetAt notes the target's page and turns on the boost.
 * nextAttempt counts seek tries up to maxSeekAttempts, and finish clears the run's flags.
 */
#include "logic/scrollrestore.h"

#include "logic/pause.h"
#include "logic/topicpages.h"

#include <QCoroTimer>

#include <chrono>

ScrollRestore::Decision ScrollRestore::begin(std::optional<qint64> targetNo, bool controllerLoading, qint64 savedCommentNo)
{
    // An explicit target passes both this check and the failure limit; only automatic restores
    // stop.
    if (_done && !targetNo)
        return Decision::skip;
    // Automatic attempts stop once the saved comment proved unreachable.
    if (!targetNo && !mayRetry())
        return Decision::skip;
    if (controllerLoading || _restoring)
        return Decision::skip;
    const qint64 target = targetNo.value_or(savedCommentNo);
    // A saved number of 0 means there is nothing to return to, so later automatic calls skip.
    if (target <= 0) {
        _done = true;
        return Decision::nothing;
    }
    _target = target;
    _restoring = true;
    return Decision::run;
}

int ScrollRestore::showTargetAt(int displayedIndex)
{
    _page = topic_pages::pageOfIndex(displayedIndex);
    _boost = true;
    return *_page;
}

bool ScrollRestore::nextAttempt()
{
    if (_attempts >= _timings.maxSeekAttempts)
        return false;
    ++_attempts;
    return true;
}

void ScrollRestore::finish()
{
    _restoring = false;
    _boost = false;
    _page.reset();
}

QCoro::Task<bool> ScrollRestore::waitUntil(std::function<bool()> ready, std::function<bool()> alive, Timings timings,
                                           const QObject *owner)
{
    const QPointer<const QObject> guard(owner);
    const auto pause = std::chrono::milliseconds(timings.pollMs);
    for (int i = 0; i < timings.maxPolls; ++i) {
        if (ready())
            co_return true;
        if (owner)
            co_await pauseFor(guard, pause);
        else
            co_await QCoro::sleepFor(pause);
        // This is checked after each pause: a destroyed owner or a false alive ends the wait at
        // once.
        if ((owner && !guard) || (alive && !alive()))
            co_return false;
    }
    // One last check after the final pause.
    co_return ready();
}
