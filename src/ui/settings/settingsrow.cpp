/*
 * Paints a clickable settings row by hand: a tinted icon at the left, the title after it, and an
 * optional dimmed detail pinned to the right, with a wash of the title colour while hovered or
 * pressed. The setters store a value and ask for a repaint only when it changed. The enter and
 * leave handlers keep the hover flag that paintEvent reads.
 */
#include "ui/settings/settingsrow.h"

#include "ui/kit/fonts.h"
#include "ui/kit/keyboardlist.h"

#include <QPainter>

SettingsRow::SettingsRow(IconRole icon, const QColor &iconColor, const QString &title, QWidget *parent)
    : QAbstractButton(parent), _icon(icon), _iconColor(iconColor), _titleColor(Qt::black)
{
    setText(title);
    setFont(Fonts::ui(15));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsRow::setTitleColor(const QColor &color)
{
    if (color == _titleColor)
        return;
    _titleColor = color;
    update();
}

void SettingsRow::setDetail(const QString &detail)
{
    if (detail == _detail)
        return;
    _detail = detail;
    update();
}

QSize SettingsRow::sizeHint() const
{
    // Left margin 16, icon 22, gap 14, title width, right margin 16: a title 100 px wide gives a
    // hint of 168 by 48.
    return QSize(16 + iconSize + 14 + fontMetrics().horizontalAdvance(text()) + 16, rowHeight);
}

void SettingsRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown() || _hover) {
        // A wash of the title colour reads on any background.
        QColor wash = _titleColor;
        wash.setAlphaF(isDown() ? 0.12 : 0.06);
        p.fillRect(rect(), wash);
    }
    // Reached by Tab only: the ring of the lists, which a faint wash was not.
    if (hasFocus())
        FocusRing::paint(p, QRectF(rect()));
    const QRect iconRect(16, (height() - iconSize) / 2, iconSize, iconSize);
    p.drawPixmap(iconRect, Icons::pixmap(_icon, iconSize, _iconColor, devicePixelRatioF()));
    p.setPen(_titleColor);
    p.setFont(font());
    // iconRect.right() is 37 (16 + 22 − 1), so the text box starts at x = 51 and ends 16 px before
    // the right edge.
    QRect textRect = rect().adjusted(iconRect.right() + 14, 0, -16, 0);
    if (!_detail.isEmpty()) {
        QColor dim = _titleColor;
        dim.setAlphaF(0.55);
        p.setPen(dim);
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignRight, _detail);
        // The title gets what the detail leaves, less a 12 px gap. In a 300 px row with a 60 px
        // detail, the title box ends at 211 instead of 283, and the title is elided before it
        // reaches the detail.
        textRect.setRight(textRect.right() - fontMetrics().horizontalAdvance(_detail) - 12);
        p.setPen(_titleColor);
    }
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

void SettingsRow::enterEvent(QEnterEvent *event)
{
    _hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SettingsRow::leaveEvent(QEvent *event)
{
    _hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}
