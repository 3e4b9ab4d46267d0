/*
 * Paints the kit's card, action button and separator with the kit's own colours rather than the
 * platform style. The card fills a rounded shape in its own colour and keeps presses from reaching
 * what lies below it. The button picks its background from the pressed, hover and focus states and
 * its text colour from its action style. Each card setter stores its value and asks for a repaint,
 * so a change shows on the next paint.
 */
#include "ui/kit/kitstyle.h"

#include "ui/kit/keyboardlist.h"

#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

KitCard::KitCard(int radius, QWidget *parent) : QFrame(parent), _radius(radius), _fill(Colors::background())
{
    // The system does not fill the background, so what lies below shows in the corners outside the
    // rounded shape.
    setAttribute(Qt::WA_NoSystemBackground);
}

void KitCard::setFillColor(const QColor &color)
{
    _fill = color;
    update();
}

void KitCard::setRadius(int radius)
{
    _radius = radius;
    update();
}

void KitCard::setTopCornersOnly(bool on)
{
    _topOnly = on;
    update();
}

void KitCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_fill);
    const QRectF r = rect();
    if (_topOnly) {
        QPainterPath path;
        // The rounded rect is made one radius taller, so its bottom corners fall below the widget
        // and the clip cuts them off: a 200×100 card with radius 12 draws 200×112 and keeps the
        // square top 100.
        path.addRoundedRect(r.adjusted(0, 0, 0, _radius), _radius, _radius);
        p.setClipRect(r);
        p.drawPath(path);
    } else {
        p.drawRoundedRect(r, _radius, _radius);
    }
}

void KitCard::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

KitActionButton::KitActionButton(const QString &text, ActionStyle style, QWidget *parent)
    : QPushButton(text, parent), _style(style)
{
    // The Default style, the suggested choice, is the only semi-bold one.
    setFont(Fonts::ui(15, style == ActionStyle::Default ? QFont::DemiBold : QFont::Normal));
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setMinimumHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

void KitActionButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Pressed wins over hover and focus, so the darker grey shows only while the button is held.
    if (isDown())
        p.fillRect(rect(), Colors::grey4());
    else if (_hover || hasFocus())
        p.fillRect(rect(), Colors::grey6());
    QColor color = _style == ActionStyle::Destructive ? Colors::red() : Colors::blue();
    // A disabled button loses its style colour, red or blue alike.
    if (!isEnabled())
        color = Colors::tertiaryLabel();
    p.setPen(color);
    p.setFont(font());
    p.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignCenter | Qt::TextWordWrap, text());
    // The keys reach a button only from the keyboard: show where they are.
    if (hasFocus())
        FocusRing::paint(p, QRectF(rect()));
}

void KitActionButton::enterEvent(QEnterEvent *event)
{
    _hover = true;
    update();
    // The base class still gets the event after the hover flag is set.
    QPushButton::enterEvent(event);
}

void KitActionButton::leaveEvent(QEvent *event)
{
    _hover = false;
    update();
    QPushButton::leaveEvent(event);
}

KitSeparator::KitSeparator(Qt::Orientation orientation, QWidget *parent) : QWidget(parent), _orientation(orientation)
{
    // One point thick across, stretching along its orientation.
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void KitSeparator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Colors::separator());
}
