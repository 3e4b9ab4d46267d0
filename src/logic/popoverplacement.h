#pragma once
// Where the anchor preview popover goes: beside the pointer, kept inside the
// window with a margin, pinned to the top-left margin when the window is too
// small for it.
#include <QPoint>
#include <QRect>
#include <QSize>

struct PopoverPlacement {
    static constexpr int width = 360;
    static constexpr int maxHeight = 400;
    static constexpr int margin = 16;
};

// window: the window size; pointer: in window coordinates. The rectangle is
// width × maxHeight; the caller may shorten it to the content.
QRect popoverRect(QSize window, QPoint pointer);
