#pragma once
// Searching the comments of the open topic that are held in memory: the
// matching rule, the view's hit list and stepping through it. Nothing here
// asks the board.
#include "core/records.h"

#include <QList>
#include <QString>

#include <optional>

namespace topic_search {

// The comment number a text names: decimal digits only, written as the
// number itself is ("12", not "012" or "+12"). Full-width digits typed with
// a Japanese input method count ("１２" names 12).
std::optional<qint64> numberInText(const QString &text);

// One query, prepared once for a run over many comments: a comment matches
// when its body contains the text in any letter case, or when its number
// written in decimal is the text.
class Matcher {
public:
    explicit Matcher(const QString &text);
    bool matches(const Comment &comment) const;
    bool isEmpty() const { return _text.isEmpty(); }

private:
    QString _text;
    std::optional<qint64> _no;
    Qt::CaseSensitivity _case = Qt::CaseInsensitive;
};

// Positions in `comments` of the comments matching `text` as given (the
// rail and modal lists search the text as typed, spaces included).
QList<int> matchingPositions(const QList<Comment> &comments, const QString &text);

// The view's hit list: the text trimmed; hits are comment numbers in the
// controller's order. An empty or blank text has no hits. The filter and the
// hidden comments do not limit it.
struct Hits {
    QString query; // trimmed
    QList<qint64> numbers;
};
Hits hitsFor(const QList<Comment> &comments, const QString &text);

// The hit index after a step of +1 or -1 among `count` hits (count > 0):
// from "none visited" (-1) forward goes to the first hit, back to the last;
// otherwise it wraps at both ends.
int steppedHitIndex(int current, int count, int step);

// The index to keep after the hit list was recomputed for `newQuery`: -1 when
// the query changed or the index fell off the list.
int keptHitIndex(int current, const QString &oldQuery, const QString &newQuery, int hitCount);

} // namespace topic_search
