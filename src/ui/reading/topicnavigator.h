#pragma once
// Moving through a topic in the reading view: the jump dialog
// ("コメントへジャンプ"), the next and previous unread comment, scrolling the
// page in view by keys, and the jumps to either end of the topic. Where the
// moves lead is topic_navigation's; this part asks it and moves the pages.
#include "ui/reading/readingcontext.h"

#include <QCoroTask>
#include <QObject>

class CommentReturn;
class TopicPager;

class TopicNavigator : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Runs `action` now when no filter is active, else after going back to all.
        std::function<void(std::function<void()> action)> ensureAllFilterThen;
    };
    TopicNavigator(ReadingContext context, Hooks hooks, TopicPager &pager, CommentReturn &returner, QObject *parent);

    void showJumpDialog();
    void jumpToNextUnread() { _jumpToUnread(true); }
    void jumpToPrevUnread() { _jumpToUnread(false); }
    // Arrow keys: 120 points; Space and Shift+Space: 90 % of the viewport.
    void scrollDownStep();
    void scrollUpStep();
    void scrollDown();
    void scrollUp();
    QCoro::Task<> jumpToTop() { return _jumpToScrollEdge(false); }
    QCoro::Task<> jumpToBottom() { return _jumpToScrollEdge(true); }

private:
    void _jumpToUnread(bool next);
    void _scrollCurrent(double delta, int ms);
    QCoro::Task<> _jumpToScrollEdge(bool bottom);

    ReadingContext _context;
    Hooks _hooks;
    TopicPager &_pager;
    CommentReturn &_return;
};
