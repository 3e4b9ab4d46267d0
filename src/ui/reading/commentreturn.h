#pragma once
// The reading view's return to a comment: the saved reading position taken
// from the page in sight and returned to on opening, a jump to any comment
// (fetched first when not held), the first comment kept in sight after a
// filter change, the way back after following an anchor, and the highlight
// of the comment jumped to. The decisions are ScrollRestore's; this part
// shows the page, seeks the comment with the page's measurer and aligns it.
#include "logic/scrollrestore.h"
#include "ui/reading/readingcontext.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

class TopicPager;

class CommentReturn : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Runs `action` now when no filter is active, else after going back to all.
        std::function<void(std::function<void()> action)> ensureAllFilterThen;
    };
    CommentReturn(ReadingContext context, Hooks hooks, TopicPager &pager, ScrollRestoreTimings timings,
                  QObject *parent);

    // Shows the comment numbered `no`: held and displayed, at once; held but
    // filtered out, after going back to all; not held, after fetching it.
    QCoro::Task<> jumpTo(qint64 no);
    // Returns to `targetNo`, or without one to the saved position (once).
    // Asked while another return runs, the target is kept and reached after it.
    QCoro::Task<> tryRestore(std::optional<qint64> targetNo = std::nullopt);
    // The reader asked to continue from the saved position ("続き"): the
    // failed attempts so far no longer count.
    void continueReading();
    // After a change the controller announced: another attempt at the saved
    // position after a frame, unless the view opened on a given comment.
    void afterControllerChange(bool openedOnComment);
    // Follows an anchor: jumps to `no`, highlights it for a while and offers
    // the way back to the comment that was in sight.
    void goToAnchor(qint64 no);

    // Saves the position in sight on `page` (forward only; nothing while a
    // return runs, a filter is active or the page is not laid out).
    void savePosition(int page);

    bool restoring() const { return _restore.restoring(); }
    bool done() const { return _restore.done(); }
    // Returns in a row that ended without reaching their comment.
    int failedRuns() const { return _restore.failedRuns(); }
    const ScrollRestoreTimings &timings() const { return _restore.timings(); }

    std::optional<qint64> highlightedNo() const { return _highlightNo; }
    // How long a jumped-to comment stays highlighted; tests lengthen it so a
    // loaded machine cannot end it between two checks, then end it themselves.
    void setHighlightDuration(int ms) { _highlightMs = ms; }
    QTimer *highlightTimer() const { return _highlightTimer; }

private:
    QCoro::Task<bool> _showTargetPage(int page);
    QCoro::Task<bool> _seekAndScrollToComment(int page, qint64 no);
    void _performApproximateJump(int page, qint64 no);
    bool _tryAlignVisible(qint64 no, int page);
    bool _alive() const { return _context.alive(); }

    ReadingContext _context;
    Hooks _hooks;
    TopicPager &_pager;
    ScrollRestore _restore;
    std::optional<qint64> _returnNo;
    std::optional<qint64> _queuedJumpNo; // asked for while another return ran
    std::optional<qint64> _highlightNo;
    int _highlightMs = 2000;
    QTimer *_highlightTimer = nullptr; // one timer: a newer jump's highlight is not ended by an older one's
};
