/*
 * Draws a fading thumb over the right edge of a scroll area, computed from the area's hidden
 * vertical scroll bar. Every move of that bar calls _flash, which fades in through _fade and
 * restarts _hideTimer. When the timer fires, the thumb fades out, and the animation's values set
 * both _opacity and the visibility. An event filter on the area keeps the geometry in step with
 * the area's size.
 */
#include "ui/kit/transientscrollbar.h"

#include "ui/kit/colors.h"
#include "ui/kit/readingcolors.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>
#include <QVariantAnimation>

#include <algorithm>

TransientScrollBar::TransientScrollBar(QAbstractScrollArea *area)
    : QWidget(area), _area(area), _fade(new QVariantAnimation(this))
{
    // Mouse events pass through to the content, so the thumb only shows the position.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->installEventFilter(this);
    _fade->setDuration(fadeInMs);
    connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _opacity = v.toDouble();
        // At zero opacity the widget is hidden, so a faded-out bar gets no paint events.
        setVisible(_opacity > 0);
        update();
    });
    QScrollBar *bar = area->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] { _flash(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { update(); });
    hide();
    _place();
}

QRectF TransientScrollBar::thumbRect() const
{
    const QScrollBar *bar = _area->verticalScrollBar();
    const double track = height() - 2.0 * inset;
    const double range = bar->maximum() - bar->minimum();
    if (range <= 0 || track <= 0)
        return {};
    const double page = std::max(1, bar->pageStep());
    // The thumb length is the visible share of the content, at least minLength unless the track is
    // shorter. For example, track 294, range 1000 and page 200 give 294 × 200 / 1200 = 49; at
    // value 500, top = 3 + 245 × 0.5 = 125.5.
    const double length = std::clamp(track * page / (range + page), double(std::min<double>(minLength, track)), track);
    const double top = inset + (track - length) * (bar->value() - bar->minimum()) / range;
    return QRectF(0, top, thickness, length);
}

void TransientScrollBar::paintEvent(QPaintEvent *)
{
    const QRectF thumb = thumbRect();
    if (thumb.isEmpty() || _opacity <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(_opacity);
    p.setPen(Qt::NoPen);
    // In the appearance of what it scrolls over: a comment sheet on the black
    // page under a light desktop still gets a light thumb.
    QColor c = readingcolors::on(palette(), SystemColor::SecondaryLabel);
    c.setAlphaF(0.7f);
    p.setBrush(c);
    p.drawRoundedRect(thumb, thickness / 2.0, thickness / 2.0);
}

void TransientScrollBar::_flash()
{
    if (thumbRect().isEmpty())
        return;
    raise();
    // A fade-in already running towards 1 is left alone, so repeated moves don't restart it.
    if (_opacity < 1 && !(_fade->state() == QAbstractAnimation::Running && _fade->endValue().toDouble() == 1.0))
        _fadeTo(1);
    // The timer restarts on every move, so the fade-out begins the delay after the last move.
    _hideTimer.start(_hideAfterMs, this);
}

void TransientScrollBar::_fadeTo(double target)
{
    _fade->stop();
    _fade->setStartValue(_opacity);
    _fade->setEndValue(target);
    _fade->start();
}

void TransientScrollBar::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != _hideTimer.timerId())
        return QWidget::timerEvent(event);
    _hideTimer.stop();
    _fadeTo(0);
}

bool TransientScrollBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _area && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        _place();
    return QWidget::eventFilter(watched, event);
}

void TransientScrollBar::_place()
{
    const QRect r = _area->rect();
    // Just inside the right edge of the list.
    setGeometry(r.right() - thickness - inset + 1, r.top(), thickness, r.height());
}
