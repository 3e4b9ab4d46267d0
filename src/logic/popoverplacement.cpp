/*
 * Places a fixed-size popover next to the pointer, inside the window, with a margin kept from the
 * edges.
 */
#include "logic/popoverplacement.h"

QRect popoverRect(QSize window, QPoint pointer)
{
    constexpr int w = PopoverPlacement::width;
    constexpr int h = PopoverPlacement::maxHeight;
    constexpr int m = PopoverPlacement::margin;
    int left = pointer.x() + m;
    // Pushed back from the right edge first; when the window is too narrow, the left-margin check
    // wins.
    if (left + w > window.width() - m)
        left = window.width() - w - m;
    if (left < m)
        left = m;
    int top = pointer.y() + m;
    if (top + h > window.height() - m)
        top = window.height() - h - m;
    if (top < m)
        top = m;
    return QRect(left, top, w, h);
}
