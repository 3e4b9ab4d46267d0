#pragma once
// The parts of a comment tile that paint the same whatever the tile's state:
// the thumbnail box (image, failure icon or turning spinner), the vote
// buttons and the replies pill, the reader's focus mark, and the tooltip a
// hit area answers with.
#include "ui/reading/commentlayout.h"

#include <QImage>

class QPainter;

namespace comment_paint {

void thumbnail(QPainter &p, const QRectF &r, const QImage &thumb, bool failed, int spinStep, double dpr);
void bottomRow(QPainter &p, const CommentLayout &layout, const QColor &text, double dpr);
// Blue reads on white, sepia and black alike; a bar at the edge makes it
// plain even where the frame meets the highlight's yellow.
void focusMark(QPainter &p, const QRect &tileRect);
// A link's address (the status line of a browser), words for the icons;
// empty where nothing is said.
QString toolTip(const CommentLayout &layout, const CommentLayout::Hit &hit);

} // namespace comment_paint
