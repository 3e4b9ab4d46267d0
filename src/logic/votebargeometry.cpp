/*
 * Sizes the vote bar from two counts: 500 votes in all give 500 / 1000 × 270 + 30 = 165 points,
 * split by each count's share.
 */
#include "logic/votebargeometry.h"

#include <algorithm>

VoteBarGeometry voteBarGeometry(int plus, int minus)
{
    const double p = std::max(plus, 0);
    const double m = std::max(minus, 0);
    const double total = p + m;
    VoteBarGeometry g;
    if (total <= 0)
        return g;
    g.visible = true;
    g.width = total < 1000 ? total / 1000.0 * 270.0 + 30.0 : VoteBarGeometry::maxWidth;
    g.plusWidth = g.width * p / total;
    g.minusWidth = g.width - g.plusWidth;
    if (m == 0)
        g.minusWidth = 0;
    return g;
}
