/*
 * Reports whether at least one reading command holds an action; a default-built or cleared set
 * reports false.
 */
#include "logic/topicdetailshortcutcontroller.h"

bool TopicDetailShortcutController::isBound() const
{
    const Actions &a = _actions;
    return a.focusSearch || a.nextSearchHit || a.prevSearchHit || a.nextUnread || a.prevUnread || a.showJumpDialog ||
           a.refresh || a.scrollDown || a.scrollUp || a.scrollDownStep || a.scrollUpStep;
}
