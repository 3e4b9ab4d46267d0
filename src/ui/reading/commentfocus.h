#pragma once
// The reading view's focused comment, for reading with the keyboard: j/k
// (and Alt+Down/Up) move it comment by comment and keep it in sight, across
// pages; Enter opens its sheet (a collapsed comment opens instead), r replies
// to it, c clips it. A click on a comment focuses it. Its tile shows the mark
// while the view holds the keyboard focus. Where a move leads is
// topic_navigation's focusStep.
#include "core/records.h"
#include "ui/reading/readingcontext.h"

#include <QObject>

#include <optional>

class CommentReturn;
class CommentTile;
class TopicPager;

class CommentFocus : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const Comment &comment)> openSheet;
        std::function<void(const Comment &comment)> reply;
        std::function<void(const Comment &comment)> clip;
        // A comment a mute rule keeps collapsed is opened.
        std::function<void(qint64 no)> openMuted;
        // The rule a comment is collapsed by (empty: shown in full).
        std::function<QString(const Comment &comment)> collapsedRule;
    };
    CommentFocus(ReadingContext context, Hooks hooks, TopicPager &pager, CommentReturn &returner, QObject *parent);

    std::optional<qint64> focusedNo() const { return _focusedNo; }
    // The focused comment while it is displayed.
    std::optional<Comment> focusedComment() const;
    // +1 the next comment, -1 the previous one.
    void move(int step);
    void focusNo(qint64 no);
    void activate();
    void reply();
    void clip();
    // Gives a tile its mark and its click-to-focus; called as tiles are set up.
    void setupTile(CommentTile *tile);
    // The view took or lost the keyboard focus: the mark follows.
    void viewFocusChanged();

private:
    CommentTile *_tileOf(qint64 no) const;
    std::optional<int> _focusedIndexInSight() const;
    std::optional<int> _firstIndexInSight() const;
    void _keepInSight(qint64 no);
    void _mark(std::optional<qint64> previous);
    bool _showsMark() const;

    ReadingContext _context;
    Hooks _hooks;
    TopicPager &_pager;
    CommentReturn &_return;
    std::optional<qint64> _focusedNo;
};
