#pragma once
// Where the reader's moves through a topic lead: the next and previous
// unread comment, and the number typed into the jump dialog.
#include "core/records.h"

#include <QList>
#include <QString>

#include <optional>

namespace topic_navigation {

// A comment is unread when its number is above the saved reading position.
// `visibleNo` is the comment at the top of the page in view, when known.
// None means there is nothing unread to go to (or no saved position).
std::optional<qint64> nextUnread(const QList<Comment> &comments, qint64 savedNo, std::optional<qint64> visibleNo);
std::optional<qint64> prevUnread(const QList<Comment> &comments, qint64 savedNo, std::optional<qint64> visibleNo);

// The comment number typed into the jump dialog: a whole number above 0,
// spaces around it ignored; full-width digits and signs from an input method
// are read as their plain forms. Anything else is none.
std::optional<qint64> parseJumpNumber(const QString &text);

// The reader's focused comment moved by `step` comments (j/k: +1 or -1),
// as an index into the `count` displayed comments. Without a focused comment
// in sight (none yet, filtered out, or scrolled away) the focus starts at
// `firstInSight`, the first comment in view, whichever way the key points;
// at either end it stays. None when nothing is displayed.
std::optional<int> focusStep(int count, std::optional<int> focusedIndex, int step, std::optional<int> firstInSight);

} // namespace topic_navigation
