/*
 * Draws a flat scroll bar whose parts still sit where the platform style puts them, so presses,
 * drags and paging land where the style's hit testing expects. The paint pass asks the style for
 * each part's rectangle from the same option the base class fills. It then paints the track, a
 * one-point edge, two triangle arrows and a pill-shaped thumb. The arrows grey out while the bar
 * is disabled or has no range and darken only while pressed. The thumb's fill changes while it is
 * hovered or dragged.
 */
#include "ui/kit/listscrollbar.h"

#include "ui/kit/colors.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionSlider>

namespace {

// A small solid triangle pointing up, down, left or right, centred in `box`.
void paintArrow(QPainter &p, const QRect &box, Qt::ArrowType direction, const QColor &color)
{
    // Half the base is a quarter of the box's shorter side: a 16×16 box gives half 4 and tip 2.4,
    // an 8-wide, 4.8-tall triangle. Boxes under 4 points get no arrow.
    const qreal half = qMin(box.width(), box.height()) * 0.25; // half the base
    if (half < 1)
        return;
    const qreal tip = half * 0.6; // from the centre to the tip and to the base
    const QPointF c = QRectF(box).center();
    QPainterPath path;
    switch (direction) {
    case Qt::UpArrow:
        path.moveTo(c.x() - half, c.y() + tip);
        path.lineTo(c.x() + half, c.y() + tip);
        path.lineTo(c.x(), c.y() - tip);
        break;
    case Qt::DownArrow:
        path.moveTo(c.x() - half, c.y() - tip);
        path.lineTo(c.x() + half, c.y() - tip);
        path.lineTo(c.x(), c.y() + tip);
        break;
    case Qt::LeftArrow:
        path.moveTo(c.x() + tip, c.y() - half);
        path.lineTo(c.x() + tip, c.y() + half);
        path.lineTo(c.x() - tip, c.y());
        break;
    // Right arrows, and any other arrow type, point right.
    default:
        path.moveTo(c.x() - tip, c.y() - half);
        path.lineTo(c.x() - tip, c.y() + half);
        path.lineTo(c.x() + tip, c.y());
        break;
    }
    path.closeSubpath();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path, color);
    // Antialiasing is switched off again because the fills drawn after the arrows on the same
    // painter are whole-pixel ones.
    p.setRenderHint(QPainter::Antialiasing, false);
}

} // namespace

ListScrollBar::ListScrollBar(Qt::Orientation orientation, QWidget *parent) : QScrollBar(orientation, parent)
{
    // Without WA_Hover the option never carries State_MouseOver, and the thumb would not lighten.
    setAttribute(Qt::WA_Hover); // the thumb lightens under the pointer
}

QRect ListScrollBar::_part(int subControl) const
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SubControl(subControl), this);
}

QRect ListScrollBar::thumbRect() const
{
    // With no range (minimum not below maximum) the rect is empty, so content that fits draws no
    // thumb.
    return minimum() < maximum() ? _part(QStyle::SC_ScrollBarSlider) : QRect();
}

QRect ListScrollBar::trackRect() const { return _part(QStyle::SC_ScrollBarGroove); }

void ListScrollBar::paintEvent(QPaintEvent *)
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const auto part = [&](QStyle::SubControl sc) {
        return style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, this);
    };
    const bool vertical = orientation() == Qt::Vertical;
    const QColor base = palette().color(QPalette::Base);
    const QColor track = Colors::over(Colors::grey6(), base);
    const QColor edge = Colors::over(Colors::separator(), track);

    QPainter p(this);
    p.fillRect(rect(), track);
    // The line between the content and the bar.
    p.fillRect(vertical ? QRect(0, 0, 1, height()) : QRect(0, 0, width(), 1), edge);

    const bool pressed = opt.state & QStyle::State_Sunken;
    const auto arrowColor = [&](QStyle::SubControl sc) {
        if (!isEnabled() || minimum() >= maximum())
            return Colors::grey3();
        // activeSubControls tells which part the press is on, so only that arrow darkens.
        return pressed && (opt.activeSubControls & sc) ? Colors::label() : Colors::grey();
    };
    paintArrow(p, part(QStyle::SC_ScrollBarSubLine), vertical ? Qt::UpArrow : Qt::LeftArrow,
               arrowColor(QStyle::SC_ScrollBarSubLine));
    paintArrow(p, part(QStyle::SC_ScrollBarAddLine), vertical ? Qt::DownArrow : Qt::RightArrow,
               arrowColor(QStyle::SC_ScrollBarAddLine));

    const QRect thumbBox = thumbRect();
    if (thumbBox.isEmpty())
        return;
    // A pill inset from the bar's sides: a straight body and two round ends,
    // the ends small enough to stay off the fill threads.
    const int across = vertical ? thumbBox.width() : thumbBox.height();
    // A quarter of the bar's width, at least 2, plus one on a vertical bar. With the far side
    // inset one less, a 16-wide vertical bar gives inset 5 and a thumb 16 − 5 − 4 = 7 wide.
    const int inset = qMax(2, across / 4) + (vertical ? 1 : 0);
    QRect thumb = vertical ? thumbBox.adjusted(inset, 1, -(inset - 1), -1) : thumbBox.adjusted(1, inset, -1, -(inset - 1));
    const bool active = pressed && (opt.activeSubControls & QStyle::SC_ScrollBarSlider);
    const bool hot = (opt.state & QStyle::State_MouseOver) && (opt.activeSubControls & QStyle::SC_ScrollBarSlider);
    // Dragged gives grey, hovered gives the separator over grey3, and any other state gives grey3.
    const QColor fill = active ? Colors::grey() : hot ? Colors::over(Colors::separator(), Colors::grey3()) : Colors::grey3();
    const int d = vertical ? thumb.width() : thumb.height();
    if (d <= 0)
        return;
    // A thumb no longer than it is wide would have overlapping caps, so it is drawn as a plain
    // rectangle.
    if ((vertical ? thumb.height() : thumb.width()) <= d) {
        p.fillRect(thumb, fill);
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // The caps are two circles of diameter d, flush with each end.
    const QRect startCap(thumb.topLeft(), QSize(d, d));
    const QRect endCap = vertical ? QRect(thumb.left(), thumb.bottom() - d + 1, d, d)
                                  : QRect(thumb.right() - d + 1, thumb.top(), d, d);
    p.drawEllipse(startCap);
    p.drawEllipse(endCap);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The body runs between the caps' centres. For d = 7 and a 40-long thumb it starts 3 in and is
    // 34 long. The extra one for odd d makes it reach the end cap's centre row.
    p.fillRect(vertical ? QRect(thumb.left(), thumb.top() + d / 2, d, thumb.height() - d + (d % 2))
                        : QRect(thumb.left() + d / 2, thumb.top(), thumb.width() - d + (d % 2), d),
               fill);
}
