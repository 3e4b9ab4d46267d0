/*
 * Sizes and draws one toast, and turns presses on it into clicked(). placeIn sets the geometry
 * from the host size and the height of the wrapped message. paintEvent draws the box with the
 * message and, when there is action text, that text at the right. The mouse handlers share
 * _pressed, so clicked() fires only for a press and a release in the same target. The target is
 * actionRect() when there is action text, and the whole rectangle when there is none.
 */
#include "ui/kit/toastview.h"

#include "ui/kit/accessibility.h"
#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int actionGap = 16; // between the message and the action text
QFont actionFont() { return Fonts::ui(13, QFont::Bold); }
} // namespace

// The action text is kept only when hasAction is set, so all later code tests _actionText alone.
ToastView::ToastView(const QString &message, bool hasAction, QWidget *parent, const QString &actionText)
    : QWidget(parent), _message(message), _actionText(hasAction ? actionText : QString())
{
    setFont(Fonts::ui(13));
    setAttribute(Qt::WA_NoSystemBackground);
    accessibility::setRole(this, QAccessible::AlertMessage);
    accessibility::describe(this, _actionText.isEmpty() ? message : message + QLatin1Char(' ') + _actionText,
                            hasAction && _actionText.isEmpty() ? QStringLiteral("クリックで開く") : QString());
    // With an action text only that text is a button (see mouseMoveEvent's cursor).
    if (hasAction && _actionText.isEmpty())
        setCursor(Qt::PointingHandCursor);
    // Tracking delivers moves without a held button, which is needed only to swap the cursor over
    // actionRect.
    setMouseTracking(!_actionText.isEmpty());
}

int ToastView::_actionWidth() const
{
    return _actionText.isEmpty() ? 0 : QFontMetrics(actionFont()).horizontalAdvance(_actionText) + actionGap;
}

QRect ToastView::actionRect() const
{
    if (_actionText.isEmpty())
        return {};
    // A 40-pixel action text gives w = 40 + 24 = 64, a full-height strip at the right edge.
    const int w = _actionWidth() - actionGap + 2 * paddingX;
    return {width() - w, 0, w, height()};
}

bool ToastView::_takesClickAt(const QPoint &pos) const
{
    return _actionText.isEmpty() ? rect().contains(pos) : actionRect().contains(pos);
}

void ToastView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    accessibility::announce(this);
}

QRect ToastView::_textRect(int maxTextWidth) const
{
    const QFontMetrics fm(font());
    // The huge height leaves only the width to wrap the text, and qMax keeps that width at least
    // 1.
    return fm.boundingRect(QRect(0, 0, qMax(1, maxTextWidth), 100000), Qt::AlignCenter | Qt::TextWordWrap, _message);
}

void ToastView::placeIn(const QSize &hostSize)
{
    // A bar across the window, 24 points from each side, as tall as its
    // (possibly wrapped) text needs.
    const int w = qMax(1, hostSize.width() - 2 * sideMargin);
    // For example, a 400×600 host gives w = 352, and a 56-pixel action width leaves the message
    // 352 − 24 − 56 = 272 to wrap in. A 40-high text then gives h = 60 at y = 600 − 80 − 60 = 460.
    const QRect text = _textRect(w - 2 * paddingX - _actionWidth());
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
    if (_actionText.isEmpty()) {
        p.drawText(rect().adjusted(paddingX, paddingY, -paddingX, -paddingY), Qt::AlignCenter | Qt::TextWordWrap, _message);
        return;
    }
    // The message on the left, the action at the right in the dark blue, which reads on the toast's black.
    p.drawText(rect().adjusted(paddingX, paddingY, -paddingX - _actionWidth(), -paddingY),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, _message);
    p.setPen(_pressed ? Colors::get(SystemColor::Blue, true).darker(130) : Colors::get(SystemColor::Blue, true));
    p.setFont(actionFont());
    p.drawText(actionRect().adjusted(0, 0, -paddingX, 0), Qt::AlignRight | Qt::AlignVCenter, _actionText);
}

void ToastView::mouseMoveEvent(QMouseEvent *event)
{
    setCursor(actionRect().contains(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ToastView::mousePressEvent(QMouseEvent *event)
{
    _pressed = event->button() == Qt::LeftButton && _takesClickAt(event->position().toPoint());
    event->accept();
    update();
}

void ToastView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    update();
    // Press and release must both land in the target with the left button, so sliding off before
    // the release cancels the click.
    if (_pressed && event->button() == Qt::LeftButton && _takesClickAt(event->position().toPoint())) {
        _pressed = false;
        emit clicked();
    }
    _pressed = false;
}
