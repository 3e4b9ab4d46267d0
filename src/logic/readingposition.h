#pragma once
// A topic's reading position: the comment at the top of the viewport at the
// furthest point read and how far into it, kept in the preferences store
// ("scroll_" / "scroll_frac_" + topic id). Saves are debounced and only ever
// move forward; right after the comment list changed they are held back so
// the re-layout does not record a position the reader never chose.
//
// Also the arithmetic the detail view uses to take a position from a page
// and to seek one; the view does the scrolling.
#include "core/records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class VariableListMeasurer;

struct ReadingPositionTimings {
    int debounceMs = 120;    // a save waits this long for the scrolling to settle
    int freezeMs = 350;      // saves are held after the comment list changed ...
    int afterFreezeMs = 80;  // ... and fire this long after the freeze ends
};

class ReadingPosition {
public:
    using Timings = ReadingPositionTimings;
    using Clock = std::function<QDateTime()>;
    // Position in the comment list → that comment's number, or nullopt when
    // the list is empty (nothing to save then).
    using NumberAt = std::function<std::optional<qint64>(int index)>;

    ReadingPosition(qint64 topicId, bool rememberPosition, NumberAt numberAt, Clock clock = {}, Timings timings = {});
    ReadingPosition(const ReadingPosition &) = delete;
    ReadingPosition &operator=(const ReadingPosition &) = delete;

    static QString _kScroll(qint64 topicId);
    static QString _kScrollFrac(qint64 topicId);

    // Reads both keys (missing: 0 and 0.0).
    void load();
    // Schedules a save of the comment at `index` of the list (debounced; a
    // newer call replaces the pending one). Nothing when positions are not remembered.
    void schedule(int index, double fraction);
    // Performs a scheduled save now.
    void flush();
    // Drops a scheduled save without writing it.
    void cancel();
    // Forgets the fraction only (memory and "scroll_frac_").
    void clearFractionOnly();
    // Forgets the whole position (memory and both keys) and any pending save.
    void forget();
    // Holds saves back for freezeMs from now.
    void freeze();
    bool frozen() const;

    qint64 savedCommentNo() const { return _savedNo; }
    double savedLocalFraction() const { return _savedFraction; }
    bool rememberPosition() const { return _remember; }
    bool hasPending() const { return _pendingIndex.has_value(); }
    // The delay the pending save was scheduled with, in ms (-1 when none).
    int pendingDelayMs() const { return _timer.isActive() ? _timer.interval() : -1; }
    // The delay a save scheduled now would get.
    int saveDelayMs() const;

    // Forward-only rule: whether (no, fraction) lies beyond the saved position.
    static bool isForward(qint64 no, double fraction, qint64 savedNo, double savedFraction);
    // NaN and infinities become 0; the rest is limited to 0 … 1.
    static double sanitizedFraction(double fraction);

private:
    void _perform();

    qint64 _topicId;
    bool _remember;
    NumberAt _numberAt;
    Clock _clock;
    Timings _timings;
    qint64 _savedNo = 0;
    double _savedFraction = 0.0;
    std::optional<int> _pendingIndex;
    std::optional<double> _pendingFraction;
    QDateTime _frozenUntil = QDateTime::fromMSecsSinceEpoch(0);
    QTimer _timer;
};

// Arithmetic of taking and seeking a position on a page's list.
namespace reading {

struct PagePosition {
    int itemIndex = 0;     // item of the page at the top of the viewport
    double fraction = 0.0; // how far into it, 0 … 1
};

// The item at scroll offset y of a page of `count` items and how far into
// it y lies; nullopt for an empty page. Sizes the measurer to count.
std::optional<PagePosition> positionOnPage(VariableListMeasurer &measurer, int count, double y);

// The view's decision when a page's scroll ends or the page is left: the
// position in the controller's comments and the fraction to save, or nullopt
// when nothing is saved (a restore runs, a filter is active, the list is not
// laid out, the controller holds nothing or the page shows nothing).
// `pagePositions` are the controller positions of the page's displayed
// comments; the measurer is sized to them.
struct SaveRequest {
    int commentIndex = 0;
    double fraction = 0.0;
};
struct PageState {
    bool restoring = false;
    CommentFilterLevel filter = CommentFilterLevel::all;
    bool laidOut = false;
    qint64 controllerCommentCount = 0;
    double scrollOffset = 0.0;
};
std::optional<SaveRequest> saveFromPage(const PageState &state, const QList<int> &pagePositions,
                                        VariableListMeasurer &measurer);

// Where the list goes so that a fraction of the aligned comment (top at
// `topOffset`, height `height`) lies above the viewport: nullopt when nothing
// is to move (no height yet, no fraction). The fraction is applied as at
// most 0.9999 so the comment stays in view.
std::optional<double> alignedOffset(double topOffset, double height, double savedFraction, double maxExtent);

// A remembered page offset clamped to the scroll range; nullopt when the
// result is not above 0 (nothing to do).
std::optional<double> restoredPageOffset(double offset, double maxExtent);

// A corrective or approximate jump target clamped to 0 … maxExtent.
double clampOffset(double offset, double maxExtent);

} // namespace reading
