/*
 * Covers the window with one page that holds a panel, and closes it at most once. present picks a
 * host: the root navigation stack of the context's window when there is one, else the window
 * itself, whose resizes the page follows through an event filter. dismiss undoes whichever host
 * was used and emits dismissed. The same signal comes when the stack pops the page by itself.
 * While open, the page keeps plain keys from the window's shortcuts, keeps Tab inside itself, and
 * counts presses outside the panel as backdrop clicks.
 */
#include "ui/kit/modalpage.h"

#include <QPushButton>

#include "ui/kit/colors.h"
#include "ui/kit/navigationstack.h"

#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>

ModalPage::ModalPage(QWidget *parent) : QWidget(parent), _backdrop(Colors::get(SystemColor::Backdrop))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
}

void ModalPage::present(QWidget *context)
{
    // A second present does nothing, even after a dismiss.
    if (_presented)
        return;
    if (!context) {
        // With no context, neither aboutToPresent nor presented runs, and dismissed is never
        // emitted.
        deleteLater(); // nowhere to show it
        return;
    }
    _presented = true;
    // This runs before the page joins a stack or window, so a subclass's layout is done before it
    // is shown.
    aboutToPresent();
    _stack = NavigationStack::rootOf(context);
    if (_stack) {
        // Closed by the stack itself (a back command): still a close.
        connect(_stack, &NavigationStack::popped, this, [this](QWidget *page) {
            // dismiss sets _dismissed before removing the page, so a popped signal from that
            // removal does not emit dismissed a second time.
            if (page == this && !_dismissed) {
                _dismissed = true;
                emit dismissed();
            }
        });
        _stack->present(this);
    } else {
        _window = context->window();
        setParent(_window);
        // The filter keeps the page's geometry equal to the window's after each resize.
        _window->installEventFilter(this);
        setGeometry(_window->rect());
        show();
        raise();
        setFocus(Qt::OtherFocusReason);
    }
    layoutPanel();
    presented();
}

bool ModalPage::dismiss()
{
    if (_dismissed)
        return false;
    _dismissed = true;
    // A page the stack no longer holds takes the other path, where it is hidden and deleted.
    if (_stack && _stack->contains(this)) {
        _stack->remove(this);
    } else {
        if (_window)
            _window->removeEventFilter(this);
        hide();
        deleteLater();
    }
    emit dismissed();
    return true;
}

bool ModalPage::dismissEnclosing(const QWidget *inside)
{
    // The walk goes up the parents, and the nearest enclosing page is the one dismissed.
    for (auto *w = const_cast<QWidget *>(inside); w; w = w->parentWidget())
        if (auto *page = qobject_cast<ModalPage *>(w))
            return page->dismiss();
    return false;
}

void ModalPage::setBackdropColor(const QColor &color)
{
    _backdrop = color;
    update();
}

int ModalPage::hostTopInset() const
{
    return _stack ? _stack->topInset() : 0;
}

bool ModalPage::event(QEvent *event)
{
    // Plain keys (Escape, Return, Space, arrows) belong to the open sheet, not
    // to the window's shortcuts: Escape must close the alert, not the tab
    // behind it. Command and Alt combinations still reach the shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Shift is not counted, so Shift with a plain key is still kept by the page.
        const auto mods = key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier);
        if (mods == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void ModalPage::paintEvent(QPaintEvent *)
{
    // A fully transparent backdrop skips painting altogether.
    if (_backdrop.alpha() == 0)
        return;
    QPainter p(this);
    p.fillRect(rect(), _backdrop);
}

void ModalPage::mousePressEvent(QMouseEvent *event)
{
    // The page covers the window: a press that reaches it and lies outside
    // the panel is a press on the backdrop, and never reaches the page below.
    event->accept();
    // With no panel set, every press counts as a backdrop press.
    const bool inPanel = _panel && _panel->geometry().contains(event->position().toPoint());
    if (!inPanel && _dismissOnBackdrop)
        dismiss();
}

void ModalPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ModalPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPanel();
}

bool ModalPage::focusNextPrevChild(bool next)
{
    // Tab cycles inside the page; the covered page must not take the focus.
    QList<QWidget *> chain;
    // One trip round the focus chain keeps only this page's visible, enabled descendants that take
    // Tab.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
            chain.append(w);
    }
    if (chain.isEmpty())
        return true;
    const int current = int(chain.indexOf(focusWidget()));
    int target = 0;
    if (current < 0)
        target = next ? 0 : int(chain.size()) - 1;
    else
        target = int((current + (next ? 1 : chain.size() - 1)) % chain.size());
    chain[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool ModalPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _window && event->type() == QEvent::Resize)
        setGeometry(_window->rect());
    return QWidget::eventFilter(watched, event);
}

QPushButton *ModalPage::stepFocus(const QList<QPushButton *> &buttons, const QWidget *focused, int key)
{
    const bool forward = key == Qt::Key_Down || key == Qt::Key_Right;
    if (!forward && key != Qt::Key_Up && key != Qt::Key_Left)
        return nullptr;
    QList<QPushButton *> shown = buttons;
    // Hidden and disabled buttons are left out of the cycle.
    shown.removeIf([](QPushButton *b) { return !b->isVisible() || !b->isEnabled(); });
    if (shown.isEmpty())
        return nullptr;
    const int n = int(shown.size());
    const int from = int(shown.indexOf(focused));
    // With 3 buttons, Up from index 0 gives (0 + 2) % 3 = 2, the last. With none focused, Down
    // starts at 0 and Up starts at 2.
    const int to = from < 0 ? (forward ? 0 : n - 1) : (from + (forward ? 1 : n - 1)) % n;
    shown.at(to)->setFocus(Qt::TabFocusReason);
    return shown.at(to);
}

void ModalPage::centrePanel(int maxWidth)
{
    QWidget *card = _panel;
    if (!card || !card->layout())
        return;
    const int w = qMin(maxWidth, width() - 32);
    // When the layout supports height-for-width, the height is asked for the chosen width, so
    // wrapped text fits.
    const int h = card->layout()->hasHeightForWidth() ? card->layout()->heightForWidth(w) : card->sizeHint().height();
    const int top = hostTopInset();
    // The panel is centred in the room below the inset: a 600-high page, top inset 28 and panel
    // 200 give y = 28 + (572 − 200) / 2 = 214.
    card->setGeometry((width() - w) / 2, top + (height() - top - h) / 2, w, h);
}
