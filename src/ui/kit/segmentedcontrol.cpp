/*
 * Paints a row of equal-width text segments on a tinted track, with the selected one on a raised
 * rounded pill. It accepts a choice by click or by the left and right arrow keys. Both paths go
 * through _choose, which emits chosen only when the selection actually changes; setSelectedIndex
 * changes the selection without emitting.
 */
#include "ui/kit/segmentedcontrol.h"

#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {
constexpr int kHeight = 30;
constexpr int kSegmentMinWidth = 64;
constexpr qreal kRadius = 8;
} // namespace

SegmentedControl::SegmentedControl(const QStringList &items, QWidget *parent) : QWidget(parent), _items(items)
{
    setFont(Fonts::ui(13));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Narrower than its wish in a narrow pane, down to its texts.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void SegmentedControl::setSelectedIndex(int index)
{
    // The current index and any out-of-range index are ignored, and no signal is sent.
    if (index == _selected || index < 0 || index >= _items.size())
        return;
    _selected = index;
    update();
}

void SegmentedControl::setTextColor(const QColor &color)
{
    _text = color;
    update();
}

QSize SegmentedControl::sizeHint() const
{
    // Each segment gets the widest text plus 24, with a minimum of 64; the extra 4 is the 2-pixel
    // inset on each side. Three items whose widest text is 50 give 74 × 3 + 4 = 226.
    int widest = kSegmentMinWidth;
    for (const QString &item : _items)
        widest = std::max(widest, fontMetrics().horizontalAdvance(item) + 24);
    return QSize(widest * int(_items.size()) + 4, kHeight);
}

QSize SegmentedControl::minimumSizeHint() const
{
    // Same layout, but with only 12 of padding and no minimum segment width.
    int widest = 0;
    for (const QString &item : _items)
        widest = std::max(widest, fontMetrics().horizontalAdvance(item) + 12);
    return QSize(widest * int(_items.size()) + 4, kHeight);
}

QRect SegmentedControl::segmentRect(int index) const
{
    // At least 1 avoids a division by zero when there are no items. The edges are cumulative
    // integer fractions of the inner width, so rounding is spread out and neighbouring segments
    // touch. Width 104 with 3 items gives edges at 2, 35, 68 and 102.
    const int count = std::max<int>(1, int(_items.size()));
    const int inner = width() - 4;
    const int left = 2 + inner * index / count;
    const int right = 2 + inner * (index + 1) / count;
    return QRect(left, 2, right - left, height() - 4);
}

void SegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The track is the text colour at 8% alpha, so it follows whatever setTextColor set.
    QColor track = _text;
    track.setAlphaF(0.08);
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);

    const QRectF lifted = QRectF(segmentRect(_selected)).adjusted(0.5, 0.5, -0.5, -0.5);
    // Light text is taken to mean a dark surface, so the pill is grey instead of white.
    const bool dark = _text.lightnessF() > 0.5; // light text: a dark background
    p.setBrush(dark ? QColor(99, 99, 102) : QColor(Qt::white));
    p.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
    p.drawRoundedRect(lifted, kRadius - 2, kRadius - 2);
    if (hasFocus()) {
        p.setPen(QPen(Colors::blue(), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(lifted, kRadius - 2, kRadius - 2);
    }

    QColor text = _text;
    if (!isEnabled())
        text.setAlphaF(0.35);
    for (int i = 0; i < _items.size(); ++i) {
        QFont f = font();
        f.setWeight(i == _selected ? QFont::DemiBold : QFont::Normal);
        p.setFont(f);
        p.setPen(text);
        p.drawText(segmentRect(i), Qt::AlignCenter, _items.at(i));
    }
}

void SegmentedControl::mousePressEvent(QMouseEvent *event)
{
    for (int i = 0; i < _items.size(); ++i) {
        if (segmentRect(i).contains(event->position().toPoint())) {
            _choose(i);
            return;
        }
    }
    // A press outside every segment, in the inset, goes to the base class.
    QWidget::mousePressEvent(event);
}

void SegmentedControl::keyPressEvent(QKeyEvent *event)
{
    // The arrows move one step and stop at the ends; other keys go to the base class.
    if (event->key() == Qt::Key_Left && _selected > 0)
        _choose(_selected - 1);
    else if (event->key() == Qt::Key_Right && _selected + 1 < _items.size())
        _choose(_selected + 1);
    else
        QWidget::keyPressEvent(event);
}

void SegmentedControl::_choose(int index)
{
    if (index == _selected)
        return;
    _selected = index;
    update();
    emit chosen(index);
}
