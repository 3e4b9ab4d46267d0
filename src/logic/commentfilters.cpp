/*
 * Tests each comment against the vote filter level and collects, in order, the positions of the
 * comments that pass and are not hidden; the rest gives the filter sheet's choices, their labels
 * and the toast shown after a choice.
 */
#include "logic/commentfilters.h"

namespace comment_filters {

bool passes(const Comment &comment, CommentFilterLevel level)
{
    // The votes become doubles so the multiplied thresholds compare exactly: plus 8, minus 5 gives
    // 8 > 7.5, which passes popular.
    const double plus = comment.plus;
    const double minus = comment.minus;
    switch (level) {
    case CommentFilterLevel::all:
        return true;
    case CommentFilterLevel::positive:
        // A comment with no plus votes fails every level but all, whatever its minus count.
        return comment.plus != 0 && plus > minus;
    case CommentFilterLevel::popular:
        // Plus 6, minus 4 fails (6 > 6.0 is false); plus 6, minus 3 passes (6 > 4.5 and 6 ≥ 5).
        return comment.plus != 0 && plus > 1.5 * minus && comment.plus >= 5;
    case CommentFilterLevel::legend:
        return comment.plus != 0 && plus > 3.0 * minus && comment.plus >= 10;
    }
    // Reached only for a value outside the listed levels: such a comment is not displayed.
    return false;
}

QList<int> displayedPositions(const QList<Comment> &comments, const QSet<qint64> &blockedNos, CommentFilterLevel level)
{
    QList<int> positions;
    positions.reserve(comments.size());
    for (qsizetype i = 0; i < comments.size(); ++i) {
        const Comment &c = comments.at(i);
        // A hidden number is left out before the filter is asked; positions index the given list,
        // not the displayed one.
        if (blockedNos.contains(c.no) || !passes(c, level))
            continue;
        positions.append(int(i));
    }
    return positions;
}

QString filterToast(CommentFilterLevel level, int displayedCount)
{
    if (level == CommentFilterLevel::all)
        return QStringLiteral("全件表示に戻しました");
    return QString::number(displayedCount) + QStringLiteral("件に絞り込みました");
}

QString filterSheetTitle() { return QStringLiteral("いいね数で絞り込み"); }
QString filterSheetMessage() { return QStringLiteral("表示をフィルタリングします"); }
QString filterSheetCancel() { return QStringLiteral("キャンセル"); }

QList<CommentFilterLevel> filterChoices()
{
    return {CommentFilterLevel::all, CommentFilterLevel::positive, CommentFilterLevel::popular,
            CommentFilterLevel::legend};
}

QString filterChoiceLabel(CommentFilterLevel level)
{
    switch (level) {
    case CommentFilterLevel::all:
        return QStringLiteral("なし");
    case CommentFilterLevel::positive:
        return QStringLiteral("普通🍙");
    case CommentFilterLevel::popular:
        return QStringLiteral("大盛り🍛");
    case CommentFilterLevel::legend:
        return QStringLiteral("特盛り🍲");
    }
    return {};
}

} // namespace comment_filters
