/*
 * Builds the text and the click target of the single notification for one check report. An empty
 * report gives no notification.
 */
#include "logic/checknews.h"

#include "logic/watchedtopics.h"

namespace checknews {

std::optional<News> fromHistory(const HistoryCheckReport &report)
{
    if (report.grown.isEmpty())
        return std::nullopt;
    const HistoryCheckReport::Grown &first = report.grown.constFirst();
    // One grown topic opens at its new comment count and posting time; several open the favourites
    // section and name only the first topic.
    if (report.grown.size() == 1)
        return News{watchedtopics::newCommentsMessage(first.title, first.oldCount, first.newCount),
                    OpenTopic{first.id, first.title, first.newCount, first.postedAt}};
    return News{QStringLiteral("%1件のトピックに新着（%2 ほか）").arg(report.grown.size()).arg(first.title),
                OpenSection{QStringLiteral("tab_favorites")}};
}

std::optional<News> fromClips(const ClipCheckReport &report)
{
    if (report.replies.isEmpty())
        return std::nullopt;
    if (report.replies.size() == 1) {
        // A single reply opens through the reply's own open request. The reply text is added in
        // parentheses only when it is not empty.
        const ClipReplyBanner &reply = report.replies.constFirst();
        QString body = QStringLiteral("クリップに1件の返信");
        if (!reply.text.isEmpty())
            body += QStringLiteral("（") + reply.text + QStringLiteral("）");
        return News{body, reply.open};
    }
    return News{QStringLiteral("クリップに%1件の返信").arg(report.replies.size()), OpenSection{QStringLiteral("tab_clips")}};
}

} // namespace checknews
