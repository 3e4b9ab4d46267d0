/*
 * Shows a reply banner as a card floating on the overlay of the window's root navigation stack,
 * and removes it after a shared display time, on an upward drag or on a click. show() creates the
 * banner, inserts it, places it and starts its timer. An event filter on the host re-places the
 * banner on every resize. Painting draws a stepped shadow, the rounded card, the reply icon, the
 * bold title and up to two lines of text. A press followed by a release that has moved little
 * counts as a tap: the banner is removed first, then its action runs.
 */
#include "ui/clips/clipreplybanner.h"

#include "ui/kit/accessibility.h"
#include "ui/kit/colors.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"
#include "ui/kit/navigationstack.h"
#include "ui/kit/overlay.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimer>

namespace {
// Shared by all banners. show() reads it when it starts each banner's timer, so setDisplayTime
// affects only banners shown after the call.
std::chrono::milliseconds g_displayTime{4000};
constexpr int iconSize = 32;
constexpr int padding = 12;
// Together with the shadow room on each side, a banner widget is 74 + 2 × 8 = 90 high.
constexpr int cardHeight = 74;
} // namespace

void ClipReplyBannerView::setDisplayTime(std::chrono::milliseconds time) { g_displayTime = time; }
std::chrono::milliseconds ClipReplyBannerView::displayTime() { return g_displayTime; }
QString ClipReplyBannerView::title() { return QStringLiteral("返信がつきました！"); }

ClipReplyBannerView *ClipReplyBannerView::show(QWidget *context, const QString &text, std::function<void()> onTap)
{
    // The root stack's overlay, not the nearest stack's, so the banner floats above the whole
    // window and not only above one pushed page.
    NavigationStack *stack = NavigationStack::rootOf(context);
    if (!stack || !stack->overlay())
        return nullptr;
    // The top inset is read once, here. Later resizes re-place the banner with this same value.
    auto *banner = new ClipReplyBannerView(text, std::move(onTap), stack->topInset(), stack->overlay()->host());
    stack->overlay()->insert(banner);
    banner->_place();
    // The timer has the banner as its context, and the guarded pointer also skips the removal when
    // the banner is already gone by then.
    QPointer<ClipReplyBannerView> self(banner);
    QTimer::singleShot(g_displayTime, banner, [self] {
        if (self)
            self->_remove();
    });
    return banner;
}

QList<ClipReplyBannerView *> ClipReplyBannerView::shownIn(const QWidget *context)
{
    QList<ClipReplyBannerView *> out;
    NavigationStack *stack = NavigationStack::rootOf(context);
    if (!stack || !stack->overlay())
        return out;
    // A banner that _remove has already handled is left out, even while it is still among the
    // overlay's elements.
    for (QWidget *w : stack->overlay()->elements())
        if (auto *b = qobject_cast<ClipReplyBannerView *>(w); b && !b->_removed)
            out.append(b);
    return out;
}

ClipReplyBannerView::ClipReplyBannerView(const QString &text, std::function<void()> onTap, int topInset, QWidget *parent)
    : QWidget(parent), _text(text), _onTap(std::move(onTap)), _topInset(topInset)
{
    setCursor(Qt::PointingHandCursor);
    accessibility::setRole(this, QAccessible::AlertMessage);
    accessibility::describe(this, title() + QLatin1Char(' ') + text, QStringLiteral("クリックでトピックを開く"));
    // The host's resizes reach eventFilter, which re-places the card so it keeps the host's width.
    if (parent)
        parent->installEventFilter(this);
}

void ClipReplyBannerView::_place()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    // The widget reaches one shadow width beyond the card on every side. For a host 400 wide: x =
    // 16 − 8 = 8, y = topInset + 2, width = 400 − 32 + 16 = 384, height = 90. The card itself then
    // spans 368 = 400 − 2 × 16.
    setGeometry(sideMargin - shadow, _topInset + topMargin - shadow, host->width() - 2 * sideMargin + 2 * shadow,
                cardHeight + 2 * shadow);
}

bool ClipReplyBannerView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        _place();
    return QWidget::eventFilter(watched, event);
}

void ClipReplyBannerView::_remove()
{
    // The timer, an upward drag and a tap can each call this. Only the first call hides the banner
    // and hands it back.
    if (_removed)
        return;
    _removed = true;
    hide();
    // When the overlay still holds the banner, the overlay is asked to remove it. Otherwise the
    // banner deletes itself once control returns to the event loop.
    if (auto *stack = NavigationStack::rootOf(this); stack && stack->overlay() && stack->overlay()->contains(this))
        stack->overlay()->remove(this);
    else
        deleteLater();
}

void ClipReplyBannerView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(shadow, shadow, -shadow, -shadow);
    // A soft shadow: a few widening, fading outlines below the card.
    for (int i = shadow; i > 0; i -= 2) {
        QColor c(0, 0, 0, 10);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(card.adjusted(-i / 2.0, -i / 4.0, i / 2.0, i * 0.75), radius + i / 2.0, radius + i / 2.0);
    }
    p.setBrush(Colors::background());
    p.setPen(QPen(Colors::separator(), 0.5));
    p.drawRoundedRect(card, radius, radius);

    const QRectF iconRect(card.left() + padding, card.center().y() - iconSize / 2.0, iconSize, iconSize);
    p.drawPixmap(iconRect.toRect(), Icons::pixmap(IconRole::Reply, iconSize, Colors::blue(), devicePixelRatioF()));

    const qreal textLeft = iconRect.right() + padding;
    const qreal textWidth = card.right() - padding - textLeft;
    const QFont titleFont = Fonts::ui(14, QFont::Bold);
    const QFont textFont = Fonts::ui(12);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF textMetrics(textFont);
    // The title, a 2-point gap and room for two text lines make one block, which is centred
    // vertically in the card.
    const qreal blockHeight = titleMetrics.height() + 2 + 2 * textMetrics.height();
    qreal y = card.center().y() - blockHeight / 2;
    p.setPen(Colors::label());
    p.setFont(titleFont);
    p.drawText(QPointF(textLeft, y + titleMetrics.ascent()), titleMetrics.elidedText(title(), Qt::ElideRight, textWidth));
    y += titleMetrics.height() + 2;

    // At most two lines, the second cut with an ellipsis.
    p.setFont(textFont);
    p.setPen(Colors::secondaryLabel());
    QTextLayout layout(_text, textFont);
    layout.beginLayout();
    // Only the first line is given the width. The second line is used only to find where the first
    // one stopped; everything from there on is elided to one line.
    QTextLine first = layout.createLine();
    if (first.isValid())
        first.setLineWidth(textWidth);
    QTextLine second = layout.createLine();
    layout.endLayout();
    if (first.isValid())
        p.drawText(QPointF(textLeft, y + textMetrics.ascent()), _text.mid(first.textStart(), first.textLength()));
    if (second.isValid()) {
        const QString rest = _text.mid(second.textStart());
        p.drawText(QPointF(textLeft, y + textMetrics.height() + textMetrics.ascent()),
                   textMetrics.elidedText(rest, Qt::ElideRight, textWidth));
    }
}

void ClipReplyBannerView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    _pressed = true;
    _pressAt = event->globalPosition().toPoint();
    event->accept();
}

void ClipReplyBannerView::mouseMoveEvent(QMouseEvent *event)
{
    if (!_pressed)
        return;
    // Only upward movement counts: the pressed y minus the current y must reach 24.
    if (_pressAt.y() - event->globalPosition().toPoint().y() >= dragToDismiss) {
        _pressed = false;
        _remove();
    }
}

void ClipReplyBannerView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_pressed || event->button() != Qt::LeftButton)
        return;
    _pressed = false;
    // A press at (100, 100) released at (110, 115) has a Manhattan length of 25, which exceeds 24,
    // so the release does nothing.
    if ((event->globalPosition().toPoint() - _pressAt).manhattanLength() > dragToDismiss)
        return; // a drag sideways or down: neither a click nor a dismissal
    // The action is moved out, so it can run only once. The banner is hidden and handed back
    // before the action runs.
    auto onTap = std::move(_onTap);
    _remove();
    if (onTap)
        onTap();
}
