#pragma once
// Size and split of the vote bar under a comment, in points.

struct VoteBarGeometry {
    bool visible = false; // false: nothing drawn, no space taken
    double width = 0;
    double plusWidth = 0;  // left part, rose red, rounded left end
    double minusWidth = 0; // right part, grey, rounded right end
    bool hasPlus() const { return plusWidth > 0; }
    bool hasMinus() const { return minusWidth > 0; }
    static constexpr double height = 20;
    static constexpr double maxWidth = 300;
    static constexpr double radius = 4;
};

// Grows from 30 points (plus 0.27 per vote) to 300 at a thousand votes.
// Negative counts are treated as 0 so a part never gets a negative width.
VoteBarGeometry voteBarGeometry(int plus, int minus);
