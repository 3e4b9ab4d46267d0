/*
 * Implements the debounced, forward-only save of a topic's reading position, plus the free
 * functions that turn a page's scroll offset into a position and back. schedule stores the pending
 * index and fraction and restarts a single-shot timer. The timer's timeout, or flush, runs
 * _perform, which maps the index to a comment number, sanitizes the fraction and writes both
 * preference keys only when the position lies past the one held in memory. freeze pushes
 * _frozenUntil forward, so saveDelayMs stretches the wait past it. load belongs before any save;
 * otherwise the saved position is 0 and every position counts as forward.
 */
#include "logic/readingposition.h"

#include "logic/variablelistmeasurer.h"
#include "storage/preferences.h"

#include <QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(lumieReadingLog, "lumie.reading")

ReadingPosition::ReadingPosition(qint64 topicId, bool rememberPosition, NumberAt numberAt, Clock clock, Timings timings)
    : _topicId(topicId), _remember(rememberPosition), _numberAt(std::move(numberAt)), _clock(std::move(clock)),
      _timings(timings)
{
    // A supplied clock drives frozen() and saveDelayMs; without one the wall clock is used.
    if (!_clock)
        _clock = [] { return QDateTime::currentDateTime(); };
    _timer.setSingleShot(true);
    // The lambda captures this; the timer is a member, so it is destroyed with the object.
    QObject::connect(&_timer, &QTimer::timeout, [this] { _perform(); });
}

QString ReadingPosition::_kScroll(qint64 topicId) { return PrefKeys::scroll(topicId); }
QString ReadingPosition::_kScrollFrac(qint64 topicId) { return PrefKeys::scrollFrac(topicId); }

void ReadingPosition::load()
{
    const Preferences &prefs = Preferences::shared();
    _savedNo = prefs.getInt(_kScroll(_topicId)).value_or(0);
    _savedFraction = prefs.getReal(_kScrollFrac(_topicId)).value_or(0.0);
}

int ReadingPosition::saveDelayMs() const
{
    // With the default timings, a call that is not frozen waits 120 ms; a frozen call with 200 ms
    // of freeze left waits 200 + 80 = 280 ms.
    if (!frozen())
        return _timings.debounceMs;
    // Clamped at 0 in case the freeze ended between frozen() and this read of the clock.
    const qint64 left = std::max<qint64>(0, _clock().msecsTo(_frozenUntil));
    return int(left) + _timings.afterFreezeMs;
}

void ReadingPosition::schedule(int index, double fraction)
{
    if (!_remember)
        return;
    _pendingIndex = index;
    _pendingFraction = fraction;
    // A newer call replaces the pending values and restarts the wait from now.
    _timer.stop();
    _timer.start(saveDelayMs());
}

void ReadingPosition::flush()
{
    if (!_remember)
        return;
    _timer.stop();
    _perform();
}

void ReadingPosition::cancel()
{
    _timer.stop();
    _pendingIndex.reset();
    _pendingFraction.reset();
}

void ReadingPosition::_perform()
{
    // Clearing the pending values before any early return means a dropped or backward save is not
    // written by a later flush.
    const std::optional<int> index = std::exchange(_pendingIndex, std::nullopt);
    const std::optional<double> fraction = std::exchange(_pendingFraction, std::nullopt);
    if (!index || !fraction)
        return;
    const std::optional<qint64> no = _numberAt(*index);
    if (!no)
        return;
    const double f = sanitizedFraction(*fraction);
    // With a saved position of 12 at 0.5: comment 12 at 0.4 is dropped, and comment 13 at 0.0 is
    // written.
    if (!isForward(*no, f, _savedNo, _savedFraction))
        return;
    Preferences &prefs = Preferences::shared();
    // Memory follows the file only when both keys were written.
    if (!prefs.setInt(_kScroll(_topicId), *no) || !prefs.setReal(_kScrollFrac(_topicId), f)) {
        qCWarning(lumieReadingLog).noquote() << QStringLiteral("⚠️ [saveScroll] topicId=%1 の位置を書き込めませんでした").arg(_topicId);
        return;
    }
    // Memory moves only after both keys were written.
    _savedNo = *no;
    _savedFraction = f;
}

void ReadingPosition::clearFractionOnly()
{
    _savedFraction = 0.0;
    Preferences::shared().remove(_kScrollFrac(_topicId));
}

void ReadingPosition::forget()
{
    cancel();
    Preferences &prefs = Preferences::shared();
    prefs.remove(_kScroll(_topicId));
    prefs.remove(_kScrollFrac(_topicId));
    _savedNo = 0;
    _savedFraction = 0.0;
}

// Measured from now, so a second call extends the freeze rather than adding to it.
void ReadingPosition::freeze() { _frozenUntil = _clock().addMSecs(_timings.freezeMs); }

bool ReadingPosition::frozen() const { return _clock() < _frozenUntil; }

bool ReadingPosition::isForward(qint64 no, double fraction, qint64 savedNo, double savedFraction)
{
    // The comment number decides; the fraction only breaks a tie, and an equal position is not
    // forward.
    if (no != savedNo)
        return no > savedNo;
    return fraction > savedFraction;
}

double ReadingPosition::sanitizedFraction(double fraction)
{
    if (!std::isfinite(fraction))
        return 0.0;
    // For example, 1.7 becomes 1.0 and -0.2 becomes 0.0.
    return std::clamp(fraction, 0.0, 1.0);
}

namespace reading {

std::optional<PagePosition> positionOnPage(VariableListMeasurer &measurer, int count, double y)
{
    if (count <= 0)
        return std::nullopt;
    // The measurer is sized before offsetToIndex so that every item of the page has a slot.
    measurer.ensureCapacity(count);
    const int i = measurer.offsetToIndex(count, y);
    const double top = measurer.indexToOffset(i);
    const double h = measurer.heightAt(i).value_or(VariableListMeasurer::kEstimate);
    PagePosition p;
    p.itemIndex = i;
    // With top 1000, height 200 and y 1050, the fraction is 0.25; a height of 0 or less gives 0.
    p.fraction = h > 0 ? std::clamp((y - top) / h, 0.0, 1.0) : 0.0;
    // A NaN y makes the clamp return NaN, so it is reset here.
    if (std::isnan(p.fraction))
        p.fraction = 0.0;
    return p;
}

std::optional<SaveRequest> saveFromPage(const PageState &state, const QList<int> &pagePositions,
                                        VariableListMeasurer &measurer)
{
    if (state.restoring || state.filter != CommentFilterLevel::all)
        return std::nullopt;
    if (!state.laidOut || state.controllerCommentCount <= 0)
        return std::nullopt;
    const auto p = positionOnPage(measurer, int(pagePositions.size()), state.scrollOffset);
    if (!p)
        return std::nullopt;
    // The page index is mapped through pagePositions to the controller's comment index.
    return SaveRequest{pagePositions.at(p->itemIndex), p->fraction};
}

std::optional<double> alignedOffset(double topOffset, double height, double savedFraction, double maxExtent)
{
    // A saved 1.0 is applied as 0.9999; with top 500, height 200 and fraction 0.5, the target is
    // 600 before clamping.
    const double f = std::clamp(ReadingPosition::sanitizedFraction(savedFraction), 0.0, 0.9999);
    // The negated comparisons also reject a NaN height or fraction.
    if (!(height > 0) || !(f > 0))
        return std::nullopt;
    return clampOffset(topOffset + height * f, maxExtent);
}

std::optional<double> restoredPageOffset(double offset, double maxExtent)
{
    const double o = clampOffset(offset, maxExtent);
    if (!(o > 0))
        return std::nullopt;
    return o;
}

double clampOffset(double offset, double maxExtent)
{
    if (std::isnan(offset))
        return 0.0;
    // A negative maxExtent is treated as 0.
    return std::clamp(offset, 0.0, std::max(0.0, maxExtent));
}

} // namespace reading
