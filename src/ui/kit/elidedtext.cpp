/*
 * Draws the stored text, elided on the right to the current width, in its own pen colour. The
 * height is fixed to one line of the font, and the Ignored horizontal policy lets layouts shrink
 * the widget below the width of its text.
 */
#include "ui/kit/elidedtext.h"

#include "ui/kit/plaintext.h"

#include <QPainter>

ElidedText::ElidedText(const QFont &font, QWidget *parent) : QWidget(parent)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(fontMetrics().height());
}

void ElidedText::setText(const QString &text)
{
    _text = text;
    setToolTip(plainToolTip(text));
    update();
}

// Elision is computed from the current width at each paint, so a resize changes what is shown
// without a new setText.
QString ElidedText::shownText() const { return fontMetrics().elidedText(_text, Qt::ElideRight, width()); }

void ElidedText::setColor(const QColor &color)
{
    _color = color;
    update();
}

QSize ElidedText::sizeHint() const { return {fontMetrics().horizontalAdvance(_text), fontMetrics().height()}; }

void ElidedText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(_color);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}
