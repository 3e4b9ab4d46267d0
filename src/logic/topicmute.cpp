/*
 * Decides whether a topic title matches a mute rule, counting each hit once per topic and rule,
 * and builds the header's mute count text.
 */
#include "logic/topicmute.h"

#include "logic/muterules.h"

TopicMuteFilter::TopicMuteFilter(MuteRules &rules) : _rules(rules) {}

bool TopicMuteFilter::isMuted(qint64 id, const QString &title)
{
    const MuteMatcher &matcher = _rules.matcher();
    if (!matcher.hasTitleRules())
        return false;
    const auto rule = matcher.matchTitle(title);
    if (!rule)
        return false;
    // Re-checking the same topic on each redraw adds no further hit; a topic that now matches a
    // different rule counts again.
    if (_counted.value(id) != *rule) {
        _counted.insert(id, *rule);
        _rules.noteHit(*rule);
    }
    return true;
}

QString TopicMuteFilter::headerText(int muted, bool shown)
{
    if (muted <= 0)
        return QString();
    return shown ? QStringLiteral("%1件をミュート中・表示中").arg(muted) : QStringLiteral("%1件をミュート中").arg(muted);
}
