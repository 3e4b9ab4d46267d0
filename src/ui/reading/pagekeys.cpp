/*
 * Lets a page answer its own key bindings by filtering its view's key events. Each event is
 * compared with the configured sequences in order, and the first match wins.
 */
#include "ui/reading/pagekeys.h"

#include <QKeyEvent>
#include <QWidget>

PageKeys::PageKeys(QWidget *view, std::vector<std::pair<QKeySequence, Action>> keys)
    : QObject(view), _keys(std::move(keys))
{
    view->installEventFilter(this);
}

bool PageKeys::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // The combination includes the modifiers, so Ctrl+J does not match a binding for J.
    const QKeySequence pressed(key->keyCombination());
    for (const auto &[keys, action] : _keys) {
        if (keys != pressed)
            continue;
        event->accept();
        // Both event types are consumed, but the action runs only on the KeyPress.
        if (event->type() == QEvent::KeyPress)
            action(); // key repeats too
        return true;
    }
    return false;
}
