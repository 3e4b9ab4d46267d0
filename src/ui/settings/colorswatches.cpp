/*
 * Shows a list of colours as circles that wrap into rows, and reports a click or key choice
 * through the callback. Painting, hit testing and the sizes all derive positions from
 * settings_rules over the width minus the glow margin, so they agree. _selected is what is drawn
 * as chosen, _focusIndex is the keyboard cursor and _pressed is the circle under a left press;
 * choosing only calls the callback, so the owner must call setSelectedIndex for the ring and check
 * to move.
 */
#include "ui/settings/colorswatches.h"

#include "logic/settingsrules.h"
#include "ui/kit/colors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

ColorSwatches::ColorSwatches(const QList<QColor> &colors, QWidget *parent) : QWidget(parent), _colors(colors)
{
    // Tab focus only: a click chooses a colour without taking keyboard focus.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ColorSwatches::setSelectedIndex(int index)
{
    // Any index out of range is treated as -1, selecting none.
    if (index < -1 || index >= _colors.size())
        index = -1;
    if (index == _selected)
        return;
    _selected = index;
    // Selecting moves the keyboard cursor there; -1 leaves the cursor where it was.
    if (index >= 0)
        _focusIndex = index;
    update();
}

QRect ColorSwatches::swatchRect(int index) const
{
    // Positions are computed for the inner width and shifted by `glow`, so the glow of an edge
    // circle stays inside the widget.
    const QList<QPoint> at = settings_rules::swatchPositions(width() - 2 * glow, int(_colors.size()), diameter, spacing);
    if (index < 0 || index >= at.size())
        return QRect();
    return QRect(at[index] + QPoint(glow, glow), QSize(diameter, diameter));
}

QColor ColorSwatches::checkColor(int index) const
{
    if (index < 0 || index >= _colors.size())
        return QColor();
    return settings_rules::isDark(_colors[index]) ? QColor(Qt::white) : QColor(Qt::black);
}

int ColorSwatches::heightForWidth(int width) const
{
    return settings_rules::swatchRowsHeight(width - 2 * glow, int(_colors.size()), diameter, spacing) + 2 * glow;
}

QSize ColorSwatches::sizeHint() const
{
    const int n = int(_colors.size());
    // The hint puts every circle on one row: 5 colours give 5×44 + 4×12 + 12 = 280.
    const int w = n * diameter + (n - 1) * spacing + 2 * glow;
    return QSize(w, heightForWidth(w));
}

QSize ColorSwatches::minimumSizeHint() const
{
    return QSize(diameter + 2 * glow, diameter + 2 * glow);
}

void ColorSwatches::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The rows wrap differently at the new width.
    updateGeometry();
}

void ColorSwatches::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue = Colors::blue();
    for (int i = 0; i < _colors.size(); ++i) {
        const QRectF r = QRectF(swatchRect(i));
        const bool selected = i == _selected;
        if (selected) {
            // The glow: rings fading outward.
            for (int k = glow; k >= 1; --k) {
                QColor halo = blue;
                halo.setAlphaF(0.22 * (1.0 - double(k) / (glow + 1)));
                p.setPen(QPen(halo, 2.0));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(r.adjusted(-k, -k, k, k));
            }
        }
        // The fill is drawn after the glow, covering the glow's inner part.
        p.setPen(Qt::NoPen);
        p.setBrush(_colors[i]);
        p.drawEllipse(r);
        if (selected) {
            p.setPen(QPen(blue, 3.0));
            p.setBrush(Qt::NoBrush);
            // A 3-pixel pen on a circle inset by 1.5 keeps the whole ring inside the swatch.
            p.drawEllipse(r.adjusted(1.5, 1.5, -1.5, -1.5));
            QPainterPath check;
            const QPointF c = r.center();
            check.moveTo(c + QPointF(-8, 0.5));
            check.lineTo(c + QPointF(-2.5, 6));
            check.lineTo(c + QPointF(8.5, -6));
            p.setPen(QPen(checkColor(i), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(check);
        } else {
            p.setPen(QPen(Colors::grey3(), 1.0));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        // The dashed ring 4 pixels outside marks the keyboard cursor and appears only while the
        // widget has focus.
        if (hasFocus() && i == _focusIndex) {
            QPen focus(blue, 1.0, Qt::DashLine);
            p.setPen(focus);
            p.drawEllipse(r.adjusted(-4, -4, 4, 4));
        }
    }
}

int ColorSwatches::_indexAt(const QPoint &pos) const
{
    for (int i = 0; i < _colors.size(); ++i) {
        const QRectF r = QRectF(swatchRect(i));
        const QPointF d = QPointF(pos) - r.center();
        // Hits count by distance from the centre, so a rectangle's corners outside the circle
        // choose nothing.
        if (d.x() * d.x() + d.y() * d.y() <= (diameter / 2.0) * (diameter / 2.0))
            return i;
    }
    return -1;
}

void ColorSwatches::_choose(int index)
{
    if (index < 0 || index >= _colors.size())
        return;
    _focusIndex = index;
    if (_onChoose)
        _onChoose(_colors[index]);
}

void ColorSwatches::mousePressEvent(QMouseEvent *event)
{
    _pressed = event->button() == Qt::LeftButton ? _indexAt(event->position().toPoint()) : -1;
    // A press off any circle is left unaccepted and goes on to the parent.
    event->setAccepted(_pressed >= 0);
}

void ColorSwatches::mouseReleaseEvent(QMouseEvent *event)
{
    const int at = _indexAt(event->position().toPoint());
    // A release chooses only over the circle that was pressed, so dragging off a circle cancels.
    if (event->button() == Qt::LeftButton && at >= 0 && at == _pressed)
        _choose(at);
    _pressed = -1;
}

void ColorSwatches::keyPressEvent(QKeyEvent *event)
{
    const int n = int(_colors.size());
    switch (event->key()) {
    case Qt::Key_Left:
        // Adding n keeps the left operand non-negative, so Left on the first circle wraps to the
        // last.
        _focusIndex = (_focusIndex + n - 1) % n;
        update();
        break;
    case Qt::Key_Right:
        _focusIndex = (_focusIndex + 1) % n;
        update();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        _choose(_focusIndex);
        break;
    default:
        // Other keys, Tab among them, keep their usual handling.
        QWidget::keyPressEvent(event);
    }
}
