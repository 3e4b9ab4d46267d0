/*
 * Makes a set of sibling widgets act as one keyboard list. Each item gets a marker property and
 * this object's event filter; only the current item is a Tab stop, and the others take click focus
 * or none. Arrows, j/k, Home/End and the page keys move focus among the items, and a FocusRing,
 * created on first focus, is moved over the focused item inside its parent. When the _choosing
 * callbacks are set, Shift and Control combinations extend or toggle a selection and report moves.
 * setItems has to be called again whenever the widgets change; destroyed items drop out through
 * QPointer.
 */
#include "ui/kit/keyboardlist.h"

#include "ui/kit/colors.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>

namespace {
// The marker lets the static isItem and takesArrows answer for any widget without reaching this
// object.
const char *const itemProperty = "_lumieKeyboardListItem";

QScrollArea *scrollAreaOf(QWidget *w)
{
    // The search starts at the parent, so a widget that is itself a scroll area is not returned;
    // the nearest enclosing one is.
    for (QWidget *p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(p))
            return area;
    }
    return nullptr;
}
} // namespace

KeyboardList::KeyboardList(QWidget *host) : QObject(host), _host(host) {}

KeyboardList::~KeyboardList()
{
    for (const QPointer<QWidget> &item : std::as_const(_items)) {
        if (item) {
            item->removeEventFilter(this);
            item->setProperty(itemProperty, QVariant());
        }
    }
    // The ring is reparented to the items' parent, not to this object, so it is deleted here; if
    // that parent has already deleted it, the QPointer is null and the delete does nothing.
    delete _ring.data();
}

bool KeyboardList::isItem(const QWidget *widget)
{
    return widget && widget->property(itemProperty).toBool();
}

bool KeyboardList::takesArrows(const QWidget *widget)
{
    // Item views take arrows for their own navigation.
    return isItem(widget) || qobject_cast<const QAbstractItemView *>(widget);
}

QList<QWidget *> KeyboardList::items() const
{
    QList<QWidget *> out;
    for (const QPointer<QWidget> &item : _items) {
        if (item)
            out.append(item);
    }
    return out;
}

void KeyboardList::setItems(const QList<QWidget *> &items)
{
    // Only widgets leaving the list lose the filter and the marker; the ones staying keep them.
    for (const QPointer<QWidget> &old : std::as_const(_items)) {
        if (old && !items.contains(old.data())) {
            old->removeEventFilter(this);
            old->setProperty(itemProperty, QVariant());
        }
    }
    _items.clear();
    for (QWidget *item : items) {
        _items.append(item);
        item->setProperty(itemProperty, true);
        item->removeEventFilter(this); // once
        item->installEventFilter(this);
        // Every item starts outside the Tab chain; the current one is promoted below.
        item->setFocusPolicy(_tabOnly ? Qt::NoFocus : Qt::ClickFocus);
    }
    // The current item is kept if it is still listed; otherwise the item at the old index is
    // taken, clamped, so index 5 in a list now of 3 items becomes index 2.
    QWidget *keep = _current && items.contains(_current.data()) ? _current.data() : nullptr;
    if (!keep && !items.isEmpty())
        keep = items.at(std::clamp(_currentIndex, 0, int(items.size()) - 1));
    _current = nullptr;
    if (keep)
        _makeCurrent(keep);
    else if (_ring)
        _ring->follow(nullptr);
}

void KeyboardList::_makeCurrent(QWidget *item)
{
    // The previous current item leaves the Tab chain.
    if (_current && _current != item)
        _current->setFocusPolicy(_tabOnly ? Qt::NoFocus : Qt::ClickFocus);
    _current = item;
    // The index is the fallback setItems uses once the current widget has gone.
    _currentIndex = int(items().indexOf(item));
    // The one stop of the Tab chain.
    item->setFocusPolicy(_tabOnly ? Qt::TabFocus : Qt::StrongFocus);
}

bool KeyboardList::focusCurrent(Qt::FocusReason reason)
{
    if (!_current) {
        const QList<QWidget *> all = items();
        if (all.isEmpty())
            return false;
        _makeCurrent(all.first());
    }
    // The answer is whether the item actually holds focus afterwards, not merely that it was asked
    // to take it.
    _current->setFocus(reason);
    return _current->hasFocus();
}

void KeyboardList::_moveTo(int index)
{
    const QList<QWidget *> all = items();
    if (all.isEmpty())
        return;
    // Out-of-range targets land on the first or last item.
    QWidget *item = all.at(std::clamp(index, 0, int(all.size()) - 1));
    _makeCurrent(item);
    item->setFocus(Qt::OtherFocusReason);
}

int KeyboardList::_pageStep(int from, int direction) const
{
    const QList<QWidget *> all = items();
    QScrollArea *area = scrollAreaOf(all.value(from));
    // Without an enclosing scroll area, or with a bad index, a page key moves one item.
    if (!area || from < 0 || from >= all.size())
        return from + direction;
    // The item a viewport's height away, at least the next one.
    const int span = area->viewport()->height();
    const int start = all[from]->y();
    int i = from;
    // With a viewport 300 tall and items 40 px apart starting at y 0, a step down from index 0
    // passes y 280 but not y 320, so it stops at index 7.
    while (i + direction >= 0 && i + direction < all.size() && std::abs(all[i + direction]->y() - start) <= span)
        i += direction;
    // At least one step, even when the next item is already more than a viewport away.
    return i == from ? from + direction : i;
}

int KeyboardList::_target(int key, int index) const
{
    const int last = int(items().size()) - 1;
    switch (key) {
    case Qt::Key_Down:
    case Qt::Key_Right:
    case Qt::Key_J:
        return std::min(index + 1, last);
    case Qt::Key_Up:
    case Qt::Key_Left:
    case Qt::Key_K:
        return std::max(index - 1, 0);
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return last;
    case Qt::Key_PageDown:
        return std::min(_pageStep(index, 1), last);
    case Qt::Key_PageUp:
        return std::max(_pageStep(index, -1), 0);
    default:
        // -1 means the key is not a navigation key.
        return -1;
    }
}

bool KeyboardList::eventFilter(QObject *watched, QEvent *event)
{
    auto *item = qobject_cast<QWidget *>(watched);
    // Events on non-items pass through untouched.
    if (!item || !isItem(item))
        return false;
    switch (event->type()) {
    case QEvent::FocusIn: {
        _makeCurrent(item);
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Only Tab and Backtab arrivals are reported here; arrow moves report from their own
        // branches below.
        if (_choosing.moved && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason))
            _choosing.moved(item);
        if (!_ring)
            _ring = new FocusRing;
        _ring->follow(item);
        // Not under a click: the row would move away from the pointer.
        if (QScrollArea *area = scrollAreaOf(item); area && reason != Qt::MouseFocusReason)
            area->ensureWidgetVisible(item, 0, 0);
        return false;
    }
    case QEvent::FocusOut:
        // Hidden only while it still sits beside this item; a ring already moved to another parent
        // is left alone.
        if (_ring && _ring->parentWidget() == item->parentWidget())
            _ring->follow(nullptr);
        return false;
    case QEvent::Move:
    case QEvent::Resize:
        // Keeps the ring over the focused item as it moves or resizes.
        if (_ring && item->hasFocus())
            _ring->follow(item);
        return false;
    case QEvent::KeyPress:
        break;
    default:
        return false;
    }
    auto *key = static_cast<QKeyEvent *>(event);
    // The keypad flag is ignored, so keypad arrows act like the main ones.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const int index = int(items().indexOf(item));
    if ((key->key() == Qt::Key_Menu && mods == Qt::NoModifier)
        || (key->key() == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
        // The menu opens at the item's centre, but no lower than 24 px from its top on a tall
        // item.
        const QPoint at(item->width() / 2, std::min(item->height() / 2, 24));
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, item->mapToGlobal(at));
        QApplication::sendEvent(item, &menu);
        return true;
    }
    const bool choosing = bool(_choosing.extendTo);
    if (choosing && key->key() == Qt::Key_Space && mods == Qt::ControlModifier) {
        if (_choosing.toggle)
            _choosing.toggle(item);
        return true;
    }
    // Shift alone or Shift with Control; whether Control was held is passed on to extendTo.
    if (choosing && (mods & Qt::ShiftModifier) && !(mods & ~(Qt::ShiftModifier | Qt::ControlModifier))) {
        // Shift+j/k stay letters: only the arrows and the page keys extend.
        const int target = key->key() == Qt::Key_J || key->key() == Qt::Key_K ? -1 : _target(key->key(), index);
        if (target < 0)
            return false;
        _moveTo(target);
        // The item that had focus is passed first, then the new target.
        _choosing.extendTo(item, items().value(target), mods.testFlag(Qt::ControlModifier));
        return true;
    }
    // Control with Up or Down moves focus without changing the selection.
    if (choosing && mods == Qt::ControlModifier && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
        // Control+PageUp/PageDown stay the tabs' keys.
        const int target = _target(key->key(), index);
        _moveTo(target);
        if (_choosing.moved)
            _choosing.moved(items().value(target));
        return true;
    }
    // Any other modifier combination is left to the item.
    if (mods != Qt::NoModifier)
        return false;
    if (const int target = _target(key->key(), index); target >= 0) {
        _moveTo(target);
        if (choosing && _choosing.moved)
            _choosing.moved(items().value(target));
        return true;
    }
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto *button = qobject_cast<QAbstractButton *>(item)) {
            // After this key's delivery: the click may rebuild the row of buttons.
            QTimer::singleShot(0, button, &QAbstractButton::click);
            return true;
        }
        return false;
    default:
        return false;
    }
}

FocusRing::FocusRing(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("focusRing"));
    // The ring lets clicks through to the item beneath, never takes focus, and starts hidden.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusRing::follow(QWidget *item)
{
    if (!item || !item->parentWidget()) {
        hide();
        return;
    }
    // Sharing the item's parent makes the item's geometry usable as is; raise keeps the ring above
    // its siblings.
    if (parentWidget() != item->parentWidget())
        setParent(item->parentWidget());
    setGeometry(item->geometry());
    raise();
    show();
}

void FocusRing::paint(QPainter &p, const QRectF &rect, const QColor &inner)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // The stroke is inset by half the pen width plus one pixel, so all of it lies inside rect.
    const qreal inset = width / 2 + 1;
    const QRectF line = rect.adjusted(inset, inset, -inset, -inset);
    // A hairline of the surface inside the blue keeps the ring apart from a
    // blue item (a chosen chip), where blue on blue would not show.
    if (inner.isValid()) {
        p.setPen(QPen(inner, 1));
        // The inner hairline sits half the blue pen plus half its own 1 px width further in; its
        // radius shrinks by the same amount so the corners stay concentric.
        const qreal in = width / 2 + 0.5;
        p.drawRoundedRect(line.adjusted(in, in, -in, -in), radius - in, radius - in);
    }
    p.setPen(QPen(Colors::blue(), width));
    p.drawRoundedRect(line, radius, radius);
    p.restore();
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The inner hairline takes the ring's own palette Window colour.
    paint(p, QRectF(rect()), palette().color(QPalette::Window));
}
