#pragma once
// Which comments the detail view shows: the controller's comments in order,
// without the ones hidden in this topic and, under a vote filter, only those
// that pass it. Hidden comments are left out of everything that counts.
#include "core/records.h"

#include <QList>
#include <QSet>
#include <QString>

namespace comment_filters {

// Plus and minus are the comment's votes; the products are real numbers.
bool passes(const Comment &comment, CommentFilterLevel level);

// Positions in `comments` of the displayed comments, in order.
QList<int> displayedPositions(const QList<Comment> &comments, const QSet<qint64> &blockedNos, CommentFilterLevel level);

// The toast after a filter change: "全件表示に戻しました" for all, else the
// number of displayed comments followed by "件に絞り込みました".
QString filterToast(CommentFilterLevel level, int displayedCount);

// The filter sheet, as data: its title, message, and the choice labels in order.
QString filterSheetTitle();
QString filterSheetMessage();
QList<CommentFilterLevel> filterChoices();
QString filterChoiceLabel(CommentFilterLevel level);
QString filterSheetCancel();

} // namespace comment_filters
