#pragma once
// The decisions of returning to a comment (the saved reading position, a
// jump, the first comment kept in sight after a filter change). The view
// drives it: it asks whether to start, makes sure the comment is held, shows
// its page, waits for the layout, then seeks with a bounded number of
// attempts; this class says what each step decides and keeps the flags that
// stop position saving and the automatic load-more while it runs.
#include <QCoroTask>

class QObject;

#include <functional>
#include <optional>

struct ScrollRestoreTimings {
    int pollMs = 16;          // one poll while waiting for a layout
    int maxPolls = 30;        // polls per wait
    int settleMs = 50;        // pause after the target page is shown
    int maxSeekAttempts = 60; // alignment attempts before a seek gives up
    // Restores in a row that may fail before the automatic retries stop: a
    // comment the board refuses or does not have is not tried for ever.
    int maxFailedRuns = 3;
};

class ScrollRestore {
public:
    using Timings = ScrollRestoreTimings;

    enum class Decision {
        skip,    // already done without a new target, loading, or another restore runs
        nothing, // no position to return to; the restore counts as done
        run,     // restoring now: continue with target()
    };

    explicit ScrollRestore(Timings timings = {}) : _timings(timings) {}

    // Step one. `targetNo` is an explicit comment (a jump); without one the
    // saved position is the target.
    Decision begin(std::optional<qint64> targetNo, bool controllerLoading, qint64 savedCommentNo);
    qint64 target() const { return _target; }

    // The target sits at this index of the displayed list: the page to show,
    // which from now on is built far ahead.
    int showTargetAt(int displayedIndex);

    // Seeking: call startSeek, then nextAttempt before every try; it answers
    // false when the attempts are used up.
    void startSeek() { _attempts = 0; }
    bool nextAttempt();
    int attempts() const { return _attempts; }
    void seekSucceeded()
    {
        _done = true;
        _failedRuns = 0;
    }
    // A run that ended without reaching its comment (not held, hidden, page
    // not laid out, seek used up).
    void runFailed() { ++_failedRuns; }
    int failedRuns() const { return _failedRuns; }
    // Whether automatic attempts may still run; the reader's own request
    // (the "続き" button) starts counting again.
    bool mayRetry() const { return _failedRuns < _timings.maxFailedRuns; }
    void resetFailures() { _failedRuns = 0; }
    // After a failed seek without a filter, another attempt without a target
    // runs one frame later, while retries are left.
    bool retriesAfterFailedSeek(bool filterAll) const { return filterAll && mayRetry(); }
    // The pause before an automatic attempt: one frame, never a busy loop.
    int retryDelayMs() const { return _timings.pollMs; }

    // Last step, also after an error: the flags drop and the current page's
    // measurer is asked for a measuring pass.
    void finish();

    // After every change the controller announces: try again (after the next
    // frame) to reach the saved position, unless the view was opened on a
    // given comment, the position was reached, or the controller still loads.
    bool wantsAttemptAfterChange(bool hasInitialCommentNo, bool controllerLoading) const
    {
        return !hasInitialCommentNo && !_done && !controllerLoading && mayRetry();
    }

    bool restoring() const { return _restoring; }
    bool done() const { return _done; }
    std::optional<int> restorePage() const { return _page; }
    bool boostRestorePage() const { return _boost; }
    const Timings &timings() const { return _timings; }

    // Polls `ready` every pollMs, at most maxPolls times; true once it holds.
    // `alive` is asked after every pause: false ends the wait with false.
    // Given an owner, the pauses are its own: its destruction ends the wait
    // with false at once instead of at the next poll.
    static QCoro::Task<bool> waitUntil(std::function<bool()> ready, std::function<bool()> alive, Timings timings,
                                       const QObject *owner = nullptr);

private:
    Timings _timings;
    bool _restoring = false;
    bool _done = false;
    int _target = 0;
    std::optional<int> _page;
    bool _boost = false;
    int _attempts = 0;
    int _failedRuns = 0;
};
