/*
 * Decides which clips a reply check visits, and turns the board's answer for one clip into a
 * ClipThreadUpdate. The update carries refreshed counts and anchor lists, whether replies were
 * added, the newest added reply's number and text, and a notice for the card. replyCheckCandidates
 * runs once over the list. clipThreadUpdate then runs on each fetched answer and uses
 * replySnippetSource and cutByGraphemes to shape the reply text that the notice and bannerText
 * show. Every function reads only its arguments.
 */
#include "logic/clipreplycheck.h"

#include "core/json.h"
#include "core/postedat.h"

#include <QRegularExpression>

namespace clips {

// A posting time that resolvePostedAt cannot read is kept. A time after `now` gives a negative age
// and is kept too. Age is counted in whole days by integer division: 31 days and 23 hours counts
// as 31 and is kept, while 32 days is dropped.
QList<ClipItem> replyCheckCandidates(const QList<ClipItem> &clips, std::optional<qint64> labelId, const QDateTime &now)
{
    QList<ClipItem> out;
    for (const ClipItem &clip : clips) {
        if (labelId && clip.labelId != *labelId)
            continue;
        // A relative time counts from the clipping (the comment was fetched no
        // later), so "16分前" does not stay new for ever.
        const std::optional<QDateTime> posted = resolvePostedAt(clip.postedAt, clip.clipDate.value_or(now));
        if (posted && posted->secsTo(now) / 86400 > kReplyCheckMaxAgeDays)
            continue;
        out.append(clip);
    }
    return out;
}

QString replySnippetSource(const QString &body)
{
    // Any white space after the anchor, the ideographic space of a Japanese keyboard too.
    static const QRegularExpression leadingAnchor(QStringLiteral("^>>[0-9]+\\s*"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
    QString text = body;
    text.remove(leadingAnchor);
    // "\r\n" is replaced first, so a Windows line break becomes one space, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

QString ClipThreadUpdate::bannerText(const QString &topicTitle) const
{
    // An empty reply text falls back to the title, just like a missing one.
    if (replyText && !replyText->isEmpty())
        return QStringLiteral("「") + cutByGraphemes(*replyText, kBannerSnippetLength) + QStringLiteral("」");
    return topicTitle;
}

std::optional<ClipThreadUpdate> clipThreadUpdate(const ClipItem &clip, const Json &answer)
{
    json::requireObject(answer, "comment thread");
    const Json *comments = json::member(answer, "comments");
    if (!comments || !comments->is_array() || comments->empty())
        return std::nullopt;
    const Json &fresh = comments->front();
    json::requireObject(fresh, "comment");
    // An answer whose first comment carries no "no" is accepted as the clip's own.
    if (const auto no = json::optInt(fresh, "no"); no && *no != clip.no)
        return std::nullopt;

    ClipThreadUpdate u;
    u.plus = int(json::optInt(fresh, "plus").value_or(clip.plus));
    u.minus = int(json::optInt(fresh, "minus").value_or(clip.minus));
    u.anchors = json::optIntList(fresh, "anchors").value_or(clip.anchors);
    u.reverseAnchors = json::optIntList(fresh, "reverse_anchors").value_or(clip.reverseAnchors);

    // The lengths are compared, not the contents: a list that only changed
    // members ([5] to [6]) brings no new reply.
    u.hasNewReplies = u.reverseAnchors.size() > clip.reverseAnchors.size();
    // The last number in the answer's list that the stored list lacks becomes newestReplyNo. For
    // example, stored [10, 12] and answer [10, 12, 15, 18] give 18. If the list grew only by
    // repeating stored numbers, no number is found and the notice says only that replies arrived.
    if (u.hasNewReplies) {
        for (qint64 n : std::as_const(u.reverseAnchors))
            if (!clip.reverseAnchors.contains(n))
                u.newestReplyNo = n;
    }
    if (u.newestReplyNo) {
        // Entries that are not objects or lack an integer "no" are skipped. The first match wins.
        for (const Json &entry : *comments) {
            if (!entry.is_object())
                continue;
            const Json *no = json::member(entry, "no");
            if (no && no->is_number_integer() && no->get<qint64>() == *u.newestReplyNo) {
                u.replyText = replySnippetSource(json::optString(entry, "body").value_or(QString()));
                break;
            }
        }
    }

    // For example, stored votes +3 −1, answer votes +5 −1, and new reply 18 with body ">>5 ありがとう"
    // give "返信 >>18「ありがとう」, ＋2". Falling counts add nothing.
    QStringList parts;
    if (u.hasNewReplies) {
        if (!u.newestReplyNo)
            parts << QStringLiteral("新着返信あり");
        else if (u.replyText && !u.replyText->isEmpty())
            parts << QStringLiteral("返信 >>%1「%2」").arg(*u.newestReplyNo).arg(cutByGraphemes(*u.replyText, kNoticeSnippetLength));
        else
            parts << QStringLiteral("返信 >>%1").arg(*u.newestReplyNo);
    }
    if (u.plus > clip.plus)
        parts << QStringLiteral("\uFF0B%1").arg(u.plus - clip.plus);
    if (u.minus > clip.minus)
        parts << QStringLiteral("\u2212%1").arg(u.minus - clip.minus);
    u.notice = parts.join(QStringLiteral(", "));
    return u;
}

} // namespace clips
