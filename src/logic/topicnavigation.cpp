/*
 * Computes movement targets inside an open topic as pure functions: unread comment numbers
 * relative to the saved position, a jump number parsed from typed text, and the focused row index
 * after a j/k step. Unread numbers keep the order of the given comment list.
 */
#include "logic/topicnavigation.h"

#include <algorithm>

namespace topic_navigation {

namespace {
QList<qint64> unreadNumbers(const QList<Comment> &comments, qint64 savedNo)
{
    QList<qint64> unread;
    // With no saved position (0 or below) nothing counts as unread, however many comments exist.
    if (savedNo <= 0)
        return unread;
    for (const Comment &c : comments)
        if (c.no > savedNo)
            unread.append(c.no);
    return unread;
}
} // namespace

std::optional<qint64> nextUnread(const QList<Comment> &comments, qint64 savedNo, std::optional<qint64> visibleNo)
{
    const QList<qint64> unread = unreadNumbers(comments, savedNo);
    if (unread.isEmpty())
        return std::nullopt;
    // Starts past whichever is further down, the saved position or the page in view, and wraps to
    // the first unread when none lies past it. Example: saved 10, unread 11 to 30, visible 25
    // gives 26; visible 30 gives 11.
    const qint64 after = visibleNo ? std::max(savedNo, *visibleNo) : savedNo;
    for (qint64 no : unread)
        if (no > after)
            return no;
    return unread.first();
}

std::optional<qint64> prevUnread(const QList<Comment> &comments, qint64 savedNo, std::optional<qint64> visibleNo)
{
    const QList<qint64> unread = unreadNumbers(comments, savedNo);
    if (unread.isEmpty())
        return std::nullopt;
    // Searches backward only when the view is below the saved position; otherwise, or when no
    // unread comment lies above the view, the last unread is the target.
    if (visibleNo && savedNo < *visibleNo) {
        for (auto it = unread.crbegin(); it != unread.crend(); ++it)
            if (*it < *visibleNo)
                return *it;
    }
    return unread.last();
}

std::optional<qint64> parseJumpNumber(const QString &text)
{
    bool ok = false;
    const qint64 no = text.normalized(QString::NormalizationForm_KC).trimmed().toLongLong(&ok, 10);
    if (!ok || no <= 0)
        return std::nullopt;
    return no;
}

std::optional<int> focusStep(int count, std::optional<int> focusedIndex, int step, std::optional<int> firstInSight)
{
    if (count <= 0)
        return std::nullopt;
    if (!focusedIndex || *focusedIndex < 0 || *focusedIndex >= count)
        return std::clamp(firstInSight.value_or(0), 0, count - 1);
    return std::clamp(*focusedIndex + step, 0, count - 1);
}

} // namespace topic_navigation
