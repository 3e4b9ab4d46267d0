/*
 * Lays out page widgets side by side, each one strip-width wide, offset by a fractional position:
 * 2.5 is halfway between pages 2 and 3. Every move goes through _setPosition, which places the one
 * or two pages that position covers and creates them through the factory. When the rounded page
 * changes, it announces the change and then releases pages that are far away. Moves come from the
 * animation, from jumpTo, or from an event filter on every page and all its child widgets, which
 * turns horizontal wheel travel and left-button drags into page turns.
 */
#include "ui/reading/pagestrip.h"

#include "logic/topicpages.h"

#include <QChildEvent>
#include <QDateTime>
#include <QMouseEvent>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>
#include <utility>

namespace {
constexpr double kWheelSwipe = 120.0; // pixels of horizontal travel that turn a page
// A gap longer than this between wheel events starts a new gesture. That clears the travel and the
// once-per-gesture past-start flag.
constexpr int kWheelResetMs = 400;
// A press becomes a drag only after it moves more than this many pixels sideways, and more
// sideways than vertically; below that it stays a click.
constexpr int kDragStart = 12;
// From position 2.0, a drag released at 2.25 settles on page 3, and one released at 2.15 returns
// to page 2.
constexpr double kDragTurn = 0.2; // of the width
constexpr double kPastStart = 70;  // points dragged before the first page that ask to leave
constexpr int kKeptNeighbours = 1; // pages on each side of the one in view that stay made
} // namespace

PageStrip::PageStrip(Factory factory, QWidget *parent)
    : QWidget(parent), _factory(std::move(factory)), _animation(new QVariantAnimation(this))
{
    _animation->setDuration(topic_pages::kPageAnimationMs);
    _animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { _setPosition(v.toDouble()); });
}

void PageStrip::setPageCount(int count)
{
    // At least one page is kept, so _count - 1 is never negative for the qBound calls. Pages past
    // the new end are deleted at once.
    _count = qMax(1, count);
    for (auto it = _pages.begin(); it != _pages.end();) {
        if (it.key() >= _count) {
            delete it.value();
            it = _pages.erase(it);
        } else {
            ++it;
        }
    }
    // A position past the new last page jumps there, which also announces the page in view.
    if (_position > _count - 1)
        jumpTo(_count - 1);
    else
        _place();
}

// Rounds to the nearest page: 2.4 gives 2, 2.6 gives 3, and lround takes 2.5 to 3.
int PageStrip::pageInView() const { return qBound(0, int(std::lround(_position)), _count - 1); }

bool PageStrip::isAnimating() const { return _animation->state() == QAbstractAnimation::Running; }

void PageStrip::animateTo(int page)
{
    page = qBound(0, page, _count - 1);
    _animation->stop();
    // Starts from the current fractional position, so an interrupted move carries on smoothly from
    // where it is.
    _animation->setStartValue(_position);
    _animation->setEndValue(double(page));
    _animation->start();
}

void PageStrip::jumpTo(int page)
{
    _animation->stop();
    _setPosition(qBound(0, page, _count - 1));
}

QWidget *PageStrip::ensurePage(int index)
{
    if (index < 0 || index >= _count)
        return nullptr;
    if (QWidget *w = _pages.value(index))
        return w;
    QWidget *w = _factory(index, this);
    _pages.insert(index, w);
    // New pages get the strip's filter, so swipes over them reach the strip.
    _watch(w);
    return w;
}

void PageStrip::clearPages()
{
    const auto pages = std::exchange(_pages, {});
    qDeleteAll(pages);
}

void PageStrip::_setPosition(double position)
{
    _position = position;
    _place();
    const int now = pageInView();
    // Movement within the same rounded page only re-places; only a page change emits and releases.
    if (now != _inView) {
        _inView = now;
        emit pageInViewChanged(now);
        _releaseFarPages();
    }
}

// After the page change was announced, so its listeners still find the page
// being left. Released later: a page may be the sender of what moved the strip.
void PageStrip::_releaseFarPages()
{
    // Pages at the floor and ceiling of the position are kept, as are those within kKeptNeighbours
    // of the page in view. For example, at 3.6 with page 4 in view, pages 3, 4 and 5 stay.
    const int first = int(std::floor(_position));
    const int last = int(std::ceil(_position));
    for (auto it = _pages.begin(); it != _pages.end();) {
        const int p = it.key();
        if (std::abs(p - _inView) <= kKeptNeighbours || (p >= first && p <= last)) {
            ++it;
            continue;
        }
        QWidget *page = it.value();
        it = _pages.erase(it);
        page->hide();
        // Hidden and disconnected at once so it sends nothing more; its deletion waits for the
        // event loop.
        page->disconnect();
        page->deleteLater();
    }
}

void PageStrip::_place()
{
    // Each page sits at (index - position) * width. At position 1.25 and width 400, page 1 is at x
    // = -100 and page 2 at x = 300; every other held page is hidden.
    const int w = width();
    const int first = int(std::floor(_position));
    const int last = int(std::ceil(_position));
    for (int p = first; p <= last; ++p)
        ensurePage(p);
    for (auto it = _pages.cbegin(); it != _pages.cend(); ++it) {
        const bool shown = it.key() >= first && it.key() <= last;
        if (shown)
            it.value()->setGeometry(int(std::lround((it.key() - _position) * w)), 0, w, height());
        it.value()->setVisible(shown);
    }
}

void PageStrip::_settle(int page)
{
    page = qBound(0, page, _count - 1);
    // Already at the target within rounding, so no animation starts.
    if (std::abs(_position - page) < 1e-6)
        return;
    animateTo(page);
}

void PageStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _place();
}

void PageStrip::_watch(QObject *object)
{
    // Wheel and mouse events go to the innermost widget, so the filter goes on every widget below
    // the page.
    object->installEventFilter(this);
    for (QObject *child : object->children())
        if (child->isWidgetType())
            _watch(child);
}

bool PageStrip::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded: {
        // Tiles arrive after their page was made (the first page is built
        // before its comments): they swipe the same way.
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType())
            _watch(child);
        return false;
    }
    case QEvent::Wheel: {
        auto *we = static_cast<QWheelEvent *>(event);
        const QPoint pixels = we->pixelDelta();
        const QPoint angle = we->angleDelta();
        // Pixel deltas are preferred and angle deltas are the fallback. Mostly vertical scrolls
        // return false and reach the page.
        const double dx = pixels.isNull() ? angle.x() : pixels.x();
        const double dy = pixels.isNull() ? angle.y() : pixels.y();
        if (std::abs(dx) <= std::abs(dy))
            return false;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (now - _lastWheelMs > kWheelResetMs || we->phase() == Qt::ScrollBegin) {
            _wheelTravel = 0;
            _pastStartSent = false;
        }
        _lastWheelMs = now;
        _wheelTravel += dx;
        // Positive travel moves toward earlier pages. On page 0, travel beyond kPastStart emits
        // once per gesture.
        if (_wheelTravel > kPastStart && pageInView() == 0 && !isAnimating() && !_pastStartSent) {
            _pastStartSent = true;
            emit swipedPastStart();
        }
        if (std::abs(_wheelTravel) >= kWheelSwipe && !isAnimating()) {
            // Content moves with the fingers: travel to the left shows the next page.
            animateTo(pageInView() + (_wheelTravel < 0 ? 1 : -1));
            _wheelTravel = 0;
        }
        // Horizontal wheel events are consumed even below the turn threshold.
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton) {
            _pressed = true;
            _dragging = false;
            _pressAt = me->globalPosition().toPoint();
            _pressPosition = _position;
            _pastStartSent = false;
        }
        // The press is not consumed, so the widget under it still receives it.
        return false;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (!_pressed || width() <= 0)
            return false;
        const QPoint d = me->globalPosition().toPoint() - _pressAt;
        if (!_dragging && std::abs(d.x()) > kDragStart && std::abs(d.x()) > std::abs(d.y())) {
            _dragging = true;
            emit dragStarted();
        }
        if (_dragging) {
            // This is the unclamped position. From 0.0, an 80-pixel drag to the right gives
            // -80/width, and since 80 > 70 the signal is sent once.
            if (_pressPosition - double(d.x()) / width() < 0 && d.x() > kPastStart && !_pastStartSent) {
                _pastStartSent = true;
                emit swipedPastStart();
            }
            _animation->stop();
            // The position follows the finger at one width per page, clamped to both ends.
            _setPosition(qBound(0.0, _pressPosition - double(d.x()) / width(), double(_count - 1)));
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        const bool was = _dragging;
        _pressed = false;
        _dragging = false;
        // A release without a drag passes on as a normal click.
        if (!was)
            return false;
        // The target counts from the rounded start page. From 2.0, a drag to 2.3 moves 0.3 > 0.2
        // and settles on 3; a drag to 2.1 settles back on 2.
        const double moved = _position - _pressPosition;
        int target = int(std::lround(_pressPosition));
        if (moved > kDragTurn)
            target += 1;
        else if (moved < -kDragTurn)
            target -= 1;
        _settle(target);
        return true;
    }
    default:
        return false;
    }
}
