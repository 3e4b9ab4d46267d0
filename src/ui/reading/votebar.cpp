/*
 * Draws the vote bar from a VoteBarGeometry. setVotes recomputes the geometry, hides the widget
 * when the geometry is not visible and asks the layout to re-read sizeHint, which is the
 * geometry's width. The static paint scales the plus and minus widths to any target rectangle, so
 * other painters can draw the same bar.
 */
#include "ui/reading/votebar.h"

#include "ui/kit/colors.h"
#include "ui/kit/readingcolors.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// A rectangle with only the corners on the chosen sides rounded.
QPainterPath sideRounded(const QRectF &r, double radius, bool left, bool right)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill); // the squaring rectangles add, never cut
    path.addRoundedRect(r, radius, radius);
    // Each squaring rectangle covers one side's corners, at most twice the radius wide and never
    // wider than the bar.
    const double square = std::min(r.width(), radius * 2);
    if (!left)
        path.addRect(QRectF(r.left(), r.top(), square, r.height()));
    if (!right)
        path.addRect(QRectF(r.right() - square, r.top(), square, r.height()));
    return path.simplified();
}

} // namespace

VoteBarGraph::VoteBarGraph(int plus, int minus, QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setVotes(plus, minus);
}

void VoteBarGraph::setVotes(int plus, int minus)
{
    _geometry = voteBarGeometry(plus, minus);
    // With a parent, a bar with nothing to show is hidden so the layout gives it no room; a widget
    // without a parent is not hidden here.
    setVisible(_geometry.visible || !parentWidget()); // no votes: no space
    updateGeometry();
    update();
}

QSize VoteBarGraph::sizeHint() const
{
    if (!_geometry.visible)
        return {0, 0};
    return {int(std::ceil(_geometry.width)), int(VoteBarGeometry::height)};
}

void VoteBarGraph::paint(QPainter &p, const QRectF &r, const VoteBarGeometry &bar, const QPalette &surface)
{
    // This guard also keeps the scale below from dividing by zero.
    if (!bar.visible || bar.width <= 0)
        return;
    // Both parts scale by the same factor: a bar 100 wide with plus 70 and minus 30, drawn into
    // 50, gives plus 35 and minus 15, starting at 35.
    const double scale = r.width() / bar.width;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (bar.hasPlus()) {
        p.setBrush(QColor::fromRgba(0xFFED6D74));
        // Each part rounds its own outer end only: a bar of one kind keeps
        // square corners at its open end.
        p.drawPath(sideRounded(QRectF(r.left(), r.top(), bar.plusWidth * scale, r.height()), VoteBarGeometry::radius, true,
                               false));
    }
    if (bar.hasMinus()) {
        p.setBrush(readingcolors::on(surface, SystemColor::Grey3));
        p.drawPath(sideRounded(QRectF(r.left() + bar.plusWidth * scale, r.top(), bar.minusWidth * scale, r.height()),
                               VoteBarGeometry::radius, false, true));
    }
    p.restore();
}

void VoteBarGraph::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A widget narrower than the bar draws it scaled down to its own width.
    paint(p, QRectF(0, 0, std::min<double>(width(), _geometry.width), VoteBarGeometry::height), _geometry, palette());
}
