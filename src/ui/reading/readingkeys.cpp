/*
 * Connects the reading view's keys to the search, navigator and comment-focus parts it is given.
 * When a tab's command controller is passed, it gets actions that first check a weak token. The
 * full-page layout installs its own shortcuts for the same search, unread and jump commands. Every
 * layout also gets single keys that act only while the view itself holds focus. The object filters
 * the view's focus events so the comment focus mark follows them.
 */
#include "ui/reading/readingkeys.h"

#include "logic/topicdetailshortcutcontroller.h"
#include "ui/reading/commentfocus.h"
#include "ui/reading/intopicsearch.h"
#include "ui/reading/pagekeys.h"
#include "ui/reading/topicnavigator.h"

#include <QEvent>
#include <QWidget>

ReadingKeys::ReadingKeys(QWidget *view, Parts parts, TopicDetailLayout layout,
                         TopicDetailShortcutController *shortcuts, std::weak_ptr<bool> alive)
    : QObject(view), _view(view), _parts(std::move(parts))
{
    // The view holds the keyboard focus of reading: a click on a comment
    // (tiles take no focus themselves) or Tab gives it.
    view->setFocusPolicy(Qt::StrongFocus);
    // Only FocusIn and FocusOut on the view are used, and eventFilter never consumes them.
    view->installEventFilter(this);
    if (shortcuts)
        _bindShortcuts(*shortcuts, alive);
    // The lambdas below capture these references, so the parts must stay valid for as long as the
    // key bindings can fire.
    InTopicSearch &search = _parts.search;
    TopicNavigator &navigator = _parts.navigator;
    CommentFocus &focus = _parts.focus;
    // In a tab, these same commands arrive through the shortcut controller bound above instead.
    if (layout == TopicDetailLayout::fullPage) {
        new PageKeys(view, {
            {QKeySequence(Qt::CTRL | Qt::Key_F), [&search] { search.focus(); }},
            {QKeySequence(Qt::CTRL | Qt::Key_G), [&search] { search.stepHit(1); }},
            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), [&search] { search.stepHit(-1); }},
            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), [&navigator] { navigator.jumpToNextUnread(); }},
            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), [&navigator] { navigator.jumpToPrevUnread(); }},
            {QKeySequence(Qt::CTRL | Qt::Key_J), [&navigator] { navigator.showJumpDialog(); }},
        });
    }
    // Only while the view itself has the focus: a button or the search
    // field inside it keeps its own keys.
    const auto focused = [view](std::function<void()> action) {
        return [view, action = std::move(action)] {
            // Focus is checked when the key fires, not when the binding is made, so a child
            // holding the focus keeps the key.
            if (view->hasFocus())
                action();
        };
    };
    // Enter is bound both plain and with the keypad modifier, because the keypad key carries that
    // modifier in its sequence.
    new PageKeys(view, {
        {QKeySequence(Qt::Key_J), focused([&focus] { focus.move(1); })},
        {QKeySequence(Qt::ALT | Qt::Key_Down), focused([&focus] { focus.move(1); })},
        {QKeySequence(Qt::Key_K), focused([&focus] { focus.move(-1); })},
        {QKeySequence(Qt::ALT | Qt::Key_Up), focused([&focus] { focus.move(-1); })},
        {QKeySequence(Qt::Key_Return), focused([&focus] { focus.activate(); })},
        {QKeySequence(Qt::Key_Enter), focused([&focus] { focus.activate(); })},
        {QKeySequence(Qt::KeypadModifier | Qt::Key_Enter), focused([&focus] { focus.activate(); })},
        {QKeySequence(Qt::Key_R), focused([&focus] { focus.reply(); })},
        {QKeySequence(Qt::Key_C), focused([&focus] { focus.clip(); })},
        {QKeySequence(Qt::Key_PageDown), focused([&navigator] { navigator.scrollDown(); })},
        {QKeySequence(Qt::Key_PageUp), focused([&navigator] { navigator.scrollUp(); })},
        {QKeySequence(Qt::Key_Home), focused([&navigator] { navigator.jumpToTop(); })},
        {QKeySequence(Qt::Key_End), focused([&navigator] { navigator.jumpToBottom(); })},
    });
}

void ReadingKeys::_bindShortcuts(TopicDetailShortcutController &shortcuts, std::weak_ptr<bool> alive)
{
    // The tab's controller may outlive the view: its actions hold only a
    // weak token and do nothing once the view is gone.
    auto guarded = [alive](std::function<void()> f) {
        return [alive, f = std::move(f)] {
            // The token is checked on each call; once the view's shared token is released, the
            // action does nothing.
            if (!alive.expired())
                f();
        };
    };
    InTopicSearch &search = _parts.search;
    TopicNavigator &navigator = _parts.navigator;
    TopicDetailShortcutController::Actions a;
    a.focusSearch = guarded([&search] { search.focus(); });
    a.nextSearchHit = guarded([&search] { search.stepHit(1); });
    a.prevSearchHit = guarded([&search] { search.stepHit(-1); });
    a.nextUnread = guarded([&navigator] { navigator.jumpToNextUnread(); });
    a.prevUnread = guarded([&navigator] { navigator.jumpToPrevUnread(); });
    a.showJumpDialog = guarded([&navigator] { navigator.showJumpDialog(); });
    // The refresh function from Parts is wrapped exactly as given.
    a.refresh = guarded(_parts.refresh);
    a.scrollDown = guarded([&navigator] { navigator.scrollDown(); });
    a.scrollUp = guarded([&navigator] { navigator.scrollUp(); });
    a.scrollDownStep = guarded([&navigator] { navigator.scrollDownStep(); });
    a.scrollUpStep = guarded([&navigator] { navigator.scrollUpStep(); });
    // The controller keeps these actions beyond this object, and the weak token is what makes them
    // do nothing after the view is gone.
    shortcuts.bind(std::move(a));
}

bool ReadingKeys::eventFilter(QObject *watched, QEvent *event)
{
    // Either direction of focus change notifies the comment focus, and the event continues on to
    // the view.
    if (watched == _view && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        _parts.focus.viewFocusChanged();
    return false;
}
