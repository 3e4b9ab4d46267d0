#pragma once
#include <functional>

// The reading commands a desktop tab routes to its topic view. Each action is
// optional; an unbound (or cleared) action ignores the command.
class TopicDetailShortcutController {
public:
    using Action = std::function<void()>;
    struct Actions {
        Action focusSearch, nextSearchHit, prevSearchHit, nextUnread, prevUnread, showJumpDialog, refresh, scrollDown,
            scrollUp, scrollDownStep, scrollUpStep;
    };

    void bind(Actions actions) { _actions = std::move(actions); }
    void clear() { _actions = Actions(); }
    bool isBound() const;

    // Each returns whether an action was bound and ran.
    bool focusSearch() { return run(_actions.focusSearch); }
    bool nextSearchHit() { return run(_actions.nextSearchHit); }
    bool prevSearchHit() { return run(_actions.prevSearchHit); }
    bool nextUnread() { return run(_actions.nextUnread); }
    bool prevUnread() { return run(_actions.prevUnread); }
    bool showJumpDialog() { return run(_actions.showJumpDialog); }
    bool refresh() { return run(_actions.refresh); }
    bool scrollDown() { return run(_actions.scrollDown); }
    bool scrollUp() { return run(_actions.scrollUp); }
    bool scrollDownStep() { return run(_actions.scrollDownStep); }
    bool scrollUpStep() { return run(_actions.scrollUpStep); }

private:
    static bool run(const Action &a)
    {
        if (!a)
            return false;
        // Copy first: the action may rebind or clear this controller.
        const Action copy = a;
        copy();
        return true;
    }
    Actions _actions;
};
