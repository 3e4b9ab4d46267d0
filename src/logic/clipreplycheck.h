#pragma once
// The rules of the check for news about clipped comments: which clips are
// checked, and what the board's answer for one clip changes (votes, anchor
// lists, the notice on its card, the banner text).
#include "logic/clipitem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace clips {

// Clips of `labelId` (all clips when none) whose posting time reads, with
// resolvePostedAt against the clipping time, as nothing or as at most 31
// whole days before `now`.
// A snapshot: the run checks these even when the list changes meanwhile.
QList<ClipItem> replyCheckCandidates(const QList<ClipItem> &clips, std::optional<qint64> labelId, const QDateTime &now);
inline constexpr int kReplyCheckMaxAgeDays = 31;

struct ClipThreadUpdate {
    // What to write onto the clip: the answer's values, or the stored ones
    // where the answer has none (a missing count never wipes a stored one).
    int plus = 0;
    int minus = 0;
    QList<qint64> anchors;
    QList<qint64> reverseAnchors;
    bool hasNewReplies = false;
    std::optional<qint64> newestReplyNo;
    // The newest reply's text, leading anchor removed, newlines as spaces;
    // nothing when the reply is not in the answer.
    std::optional<QString> replyText;
    QString notice; // empty: the card gets no notice

    // "「…」" with the reply's first 30 characters, or the topic title.
    QString bannerText(const QString &topicTitle) const;
};

inline constexpr int kBannerSnippetLength = 30;
inline constexpr int kNoticeSnippetLength = 12;

// Reads the board's answer for one clip (an object whose "comments" list
// starts with the clipped comment and may hold its replies). Nothing when the
// answer holds no comment, or when its first comment has another number than
// the clip's. A present member of the wrong type raises TypeError.
std::optional<ClipThreadUpdate> clipThreadUpdate(const ClipItem &clip, const Json &answer);

// The reply's text as notices show it: one leading ">>N" (and the white
// space after it) removed, every line break a space.
QString replySnippetSource(const QString &body);

} // namespace clips
