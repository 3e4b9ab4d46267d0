#include "ui/kit/toastview.h"

#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

ToastView::ToastView(const QString &message, bool hasAction, QWidget *parent) : QWidget(parent), _message(message)
{
    setFont(Fonts::ui(13));
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(message);
    if (hasAction)
        setCursor(Qt::PointingHandCursor);
}

QRect ToastView::_textRect(int maxTextWidth) const
{
    const QFontMetrics fm(font());
    return fm.boundingRect(QRect(0, 0, qMax(1, maxTextWidth), 100000), Qt::AlignCenter | Qt::TextWordWrap, _message);
}

void ToastView::placeIn(const QSize &hostSize)
{
    // A bar across the window, 24 points from each side, as tall as its
    // (possibly wrapped) text needs.
    const int w = qMax(1, hostSize.width() - 2 * sideMargin);
    const QRect text = _textRect(w - 2 * paddingX);
    const int h = text.height() + 2 * paddingY;
    setGeometry(sideMargin, hostSize.height() - bottomMargin - h, w, h);
}

void ToastView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Colors::get(SystemColor::ToastBackground));
    p.drawRoundedRect(QRectF(rect()), radius, radius);
    p.setPen(Colors::get(SystemColor::ToastText));
    p.setFont(font());
    p.drawText(rect().adjusted(paddingX, paddingY, -paddingX, -paddingY), Qt::AlignCenter | Qt::TextWordWrap, _message);
}

void ToastView::mousePressEvent(QMouseEvent *event)
{
    _pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ToastView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        _pressed = false;
        emit clicked();
    }
    _pressed = false;
}
