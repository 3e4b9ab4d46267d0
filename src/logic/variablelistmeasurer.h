#pragma once
// Item heights of one page's list (estimated until measured) with running
// sums, turning an item position into a scroll offset and back. The page's
// comments have very different heights and only the ones near the viewport
// are built, so offsets cannot be read from the tiles themselves.
#include <QList>

#include <optional>

class VariableListMeasurer {
public:
    static constexpr double kEstimate = 150.0;
    // Height changes smaller than this (in points) are layout noise: they
    // neither invalidate the sums nor trigger corrective jumps.
    static constexpr double kHeightThreshold = 0.5;

    // Grows with estimates or cuts the table to count items.
    void ensureCapacity(int count);
    // A tile at `index` reported its laid-out height. Answers true when the
    // view should, after the next frame and while its list is laid out, jump
    // the list to indexToOffset(*pendingTarget()) clamped to its scroll range:
    // an item above a sought one changed, and the sought one must stay put.
    bool onItemSize(int index, double height);
    double indexToOffset(int index);
    // The item at offset y of a list of `count` items (0 for an empty list;
    // an offset past the end gives the last item).
    int offsetToIndex(int count, double y);

    int count() const { return int(_heights.size()); }
    // Estimated or measured height of item i; nullopt outside the table.
    std::optional<double> heightAt(int index) const;
    double totalHeight();

    // The item a seek is bringing into view; kept in place while heights change.
    std::optional<int> pendingTarget() const { return _pendingTarget; }
    void setPendingTarget(std::optional<int> index) { _pendingTarget = index; }

    // The page asks its tiles to report their sizes on its next build.
    bool measureRequest() const { return _measureRequest; }
    void setMeasureRequest(bool on) { _measureRequest = on; }

    void _rebuildPrefixIfNeeded();

private:
    QList<double> _heights;
    QList<double> _prefix{0.0}; // _prefix[i] = sum of _heights[0 .. i-1]
    bool _dirty = true;
    bool _measureRequest = false;
    std::optional<int> _pendingTarget;
};
