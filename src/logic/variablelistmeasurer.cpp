/*
 * Keeps one height per item, kEstimate until reported, and a prefix-sum table rebuilt lazily:
 * changes only set _dirty, and the reading methods rebuild first. ensureCapacity must size the
 * table before onItemSize accepts an index.
 */
#include "logic/variablelistmeasurer.h"

#include <cmath>

void VariableListMeasurer::ensureCapacity(int count)
{
    count = std::max(count, 0);
    if (_heights.size() < count) {
        _heights.reserve(count);
        while (_heights.size() < count)
            _heights.append(kEstimate);
    } else if (_heights.size() > count) {
        _heights.resize(count);
    }
    if (_prefix.size() != count + 1) {
        _prefix.fill(0.0, count + 1);
        _dirty = true;
    }
}

bool VariableListMeasurer::onItemSize(int index, double height)
{
    if (index < 0 || index >= _heights.size())
        return false;
    // Not "< threshold" alone: a NaN difference must not slip through as a change.
    if (!(std::abs(_heights.at(index) - height) >= kHeightThreshold))
        return false;
    _heights[index] = height;
    _dirty = true;
    // True only when the sought item is at or after the changed one: with target 10, a change at
    // item 4 answers true, one at item 12 false.
    return _pendingTarget && *_pendingTarget >= index;
}

void VariableListMeasurer::_rebuildPrefixIfNeeded()
{
    if (!_dirty)
        return;
    if (_prefix.size() != _heights.size() + 1)
        _prefix.resize(_heights.size() + 1);
    _prefix[0] = 0.0;
    for (qsizetype i = 0; i < _heights.size(); ++i)
        _prefix[i + 1] = _prefix[i] + _heights[i];
    _dirty = false;
}

double VariableListMeasurer::indexToOffset(int index)
{
    _rebuildPrefixIfNeeded();
    if (index < 1)
        return 0.0;
    // With heights 100 and 200 the sums are 0, 100, 300: index 1 gives 100, and index 5 gives the
    // total, 300.
    if (index < _prefix.size() - 1)
        return _prefix[index];
    return _prefix.last();
}

int VariableListMeasurer::offsetToIndex(int count, double y)
{
    _rebuildPrefixIfNeeded();
    if (count <= 0)
        return 0;
    // Largest k with prefix[k] <= y; a NaN y compares as smaller than everything.
    int lo = 0;
    int hi = int(_prefix.size()) - 1;
    while (lo < hi) {
        // Rounding mid up makes lo move on each step, so the loop ends. With the sums 0, 100, 300,
        // y = 150 gives 1.
        const int mid = (lo + hi + 1) / 2;
        if (_prefix[mid] <= y)
            lo = mid;
        else
            hi = mid - 1;
    }
    // An offset of 300 or more reaches k = 2, which is cut to count - 1 = 1.
    return std::min(lo, count - 1);
}

std::optional<double> VariableListMeasurer::heightAt(int index) const
{
    if (index < 0 || index >= _heights.size())
        return std::nullopt;
    return _heights.at(index);
}

double VariableListMeasurer::totalHeight()
{
    _rebuildPrefixIfNeeded();
    return _prefix.last();
}
