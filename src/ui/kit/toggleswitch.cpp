/*
 * Paints a checkable button as a rounded track with a round knob. QAbstractButton supplies the
 * toggling, and paintEvent reads isChecked, isEnabled and hasFocus on every paint.
 */
#include "ui/kit/toggleswitch.h"

#include "ui/kit/colors.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Two pixels of margin on each side leave room for the focus ring drawn just outside the track.
QSize ToggleSwitch::sizeHint() const { return QSize(trackWidth + 4, trackHeight + 4); }

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(2, 2, trackWidth, trackHeight);
    QColor fill = isChecked() ? Colors::green() : Colors::grey3();
    if (!isEnabled())
        fill.setAlphaF(0.4);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, trackHeight / 2.0, trackHeight / 2.0);
    if (hasFocus()) {
        p.setPen(QPen(Colors::blue(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-1, -1, 1, 1), trackHeight / 2.0 + 1, trackHeight / 2.0 + 1);
    }
    const qreal knob = trackHeight - 4;
    // The 22-pixel knob sits 2 in from either end: x = 4 when off, and 46 − 2 − 22 = 22 when on.
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    p.setBrush(isEnabled() ? QColor(Qt::white) : QColor(245, 245, 245));
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}
