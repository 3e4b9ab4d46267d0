/*
 * Draws a ring of spokes whose opacity trails behind a moving step, optionally with a label
 * beneath. A timer advances the step and repaints; it runs only between show and hide.
 */
#include "ui/kit/appspinner.h"

#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"

#include <QPainter>
#include <QTimerEvent>
#include <QtMath>

// Sizes under 4 are raised to 4, so the radius and pen stay positive.
AppSpinner::AppSpinner(int size, bool showLabel, QWidget *parent)
    : QWidget(parent), _size(qMax(4, size)), _showLabel(showLabel)
{
    setFont(Fonts::ui(13));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(showLabel ? labelText() : QStringLiteral("loading"));
}

QString AppSpinner::labelText()
{
    return QStringLiteral("読み込み中...");
}

QSize AppSpinner::sizeHint() const
{
    if (!_showLabel)
        return {_size, _size};
    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(labelText());
    // The width covers the wider of ring and text; the height stacks the ring, the 12-point gap
    // and one text line.
    return {qMax(_size, textWidth), _size + labelGap + fm.height()};
}

void AppSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = _size / 2.0;
    // With a label, the ring sits at the top of the widget; without one, it is centred vertically.
    const QPointF centre(width() / 2.0, _showLabel ? radius : height() / 2.0);
    const qreal inner = radius * 0.45;
    const qreal outer = radius * 0.95;
    QPen pen(Colors::grey());
    // Spokes run from 45% to 95% of the radius; size 32 gives radius 16 and pen 3.2.
    pen.setWidthF(qMax(1.5, radius * 0.2));
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < spokes; ++i) {
        // The spoke at the current step is the darkest; the trail fades behind it.
        const int age = (_step - i + spokes) % spokes;
        QColor c = Colors::grey();
        c.setAlphaF(1.0 - 0.8 * age / (spokes - 1));
        pen.setColor(c);
        p.setPen(pen);
        // Minus 90 degrees puts spoke 0 at the top; with y pointing down, rising i goes clockwise.
        const qreal angle = qDegreesToRadians(360.0 * i / spokes - 90.0);
        const QPointF dir(qCos(angle), qSin(angle));
        p.drawLine(centre + dir * inner, centre + dir * outer);
    }
    if (_showLabel) {
        p.setPen(Colors::secondaryLabel());
        p.setFont(font());
        p.drawText(QRect(0, _size + labelGap, width(), height() - _size - labelGap), Qt::AlignHCenter | Qt::AlignTop,
            labelText());
    }
}

void AppSpinner::timerEvent(QTimerEvent *event)
{
    // Timers other than the spinner's own go to the base class.
    if (event->timerId() != _timer.timerId())
        return QWidget::timerEvent(event);
    // The step wraps 7 → 0; at the 1000/8 = 125 ms interval started on show, eight steps make one
    // turn.
    _step = (_step + 1) % spokes;
    update();
}

void AppSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // One turn a second.
    _timer.start(1000 / spokes, this);
}

void AppSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _timer.stop();
}
