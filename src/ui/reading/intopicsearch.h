#pragma once
// The reading view's in-topic search over the comments held in memory: the
// query and its hits, stepping through them (a hit the filter hides brings
// the filter back to all first), and the two ways in: the side rail in wide
// views, the modal page in narrow ones. The matching rules are topic_search's.
#include "core/records.h"
#include "ui/reading/readingcontext.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class CommentReturn;
class TopicPager;
class TopicSearchRail;

class InTopicSearch : public QObject {
    Q_OBJECT
public:
    static constexpr int kRailMinWidth = 900;

    struct Hooks {
        // The rail's filter presets.
        std::function<void(CommentFilterLevel level)> setFilter;
    };
    // The rail, while shown, lives in railSlot(), made inside `slotParent`.
    InTopicSearch(ReadingContext context, Hooks hooks, TopicPager &pager, CommentReturn &returner,
                  QWidget *slotParent);

    void updateQuery(const QString &text);
    // +1 the next hit, -1 the previous one (wrapping); a toast without hits.
    void stepHit(int step);
    // Ctrl+F: the rail with its field focused, or the modal in a narrow view.
    void focus();
    // The header's search button: toggles the rail, or opens the modal.
    void toggle();
    void showModal();
    // The rail exists while it is wanted and the view is wide enough;
    // narrowing hides it (its text goes), widening brings it back. Called on
    // every redraw of the view.
    void sync();

    const QString &query() const { return _query; }
    // The normalised words to mark in the bodies: the query's while the rail
    // shows it, or the query a comment was chosen with in the modal; none
    // for a comment number.
    QStringList markedWords() const;
    const QList<qint64> &hits() const { return _hits; }
    int hitIndex() const { return _hitIndex; }
    bool railWanted() const { return _railVisible; }
    // The rail while it is shown (wide views only).
    TopicSearchRail *rail() const { return _rail; }
    QWidget *railSlot() const { return _railSlot; }

private:
    std::function<QString(qint64 no)> _collapsedRule() const;

    ReadingContext _context;
    Hooks _hooks;
    TopicPager &_pager;
    CommentReturn &_return;
    QString _query;
    QStringList _modalWords;
    QList<qint64> _hits;
    int _hitIndex = -1;
    bool _railVisible = false;
    QWidget *_railSlot = nullptr;
    TopicSearchRail *_rail = nullptr;
};
