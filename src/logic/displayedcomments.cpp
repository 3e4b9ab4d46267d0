/*
 * Keeps the displayed subset of the controller's comments and their positions, rebuilt by update
 * only when its key changes; every page query goes through topic_pages over the displayed list.
 * Mute lookups run lazily on the copy in _all, cached per number and dropped when the rules'
 * revision or the comments' revision moves. Nothing is muted until setMuteRules gives a rules
 * object.
 */
#include "logic/displayedcomments.h"

#include "logic/commentfilters.h"
#include "logic/muterules.h"
#include "logic/topicpages.h"

#include <algorithm>

bool DisplayedComments::update(const QList<Comment> &all, quint64 revision)
{
    // The copy is taken again only when the revision or the size differ; an equal-sized list under
    // the same revision is not copied.
    if (revision != _allRevision || _all.size() != all.size()) {
        _all = all;
        _allRevision = revision;
    }
    // setFilter, setHiddenNos and hide only change parts of this key: the list changes at the next
    // update.
    const Key key{revision, _filter, _hiddenChanges};
    if (_key && *_key == key)
        return false;
    _key = key;
    // Built from the list passed in, not from the copy.
    _positions = comment_filters::displayedPositions(all, _hidden, _filter);
    _displayed.clear();
    _displayed.reserve(_positions.size());
    for (int pos : std::as_const(_positions))
        _displayed.append(all.at(pos));
    return true;
}

void DisplayedComments::setFilter(CommentFilterLevel level) { _filter = level; }

void DisplayedComments::setHiddenNos(QSet<qint64> nos)
{
    _hidden = std::move(nos);
    // Each replacement counts as a change, even with the same numbers, so the next update
    // rebuilds.
    ++_hiddenChanges;
}

void DisplayedComments::hide(qint64 no)
{
    // Hiding a number already hidden leaves the counter, so it causes no rebuild.
    if (_hidden.contains(no))
        return;
    _hidden.insert(no);
    ++_hiddenChanges;
}

int DisplayedComments::pageCount() const { return topic_pages::pageCount(count()); }

std::optional<int> DisplayedComments::indexOfNo(qint64 no) const
{
    for (qsizetype i = 0; i < _displayed.size(); ++i)
        if (_displayed.at(i).no == no)
            return int(i);
    return std::nullopt;
}

std::optional<int> DisplayedComments::pageOfNo(qint64 no) const
{
    if (const auto index = indexOfNo(no))
        return topic_pages::pageOfIndex(*index);
    return std::nullopt;
}

std::optional<qint64> DisplayedComments::firstNoOfPage(int page) const
{
    return noOnPage(page, 0);
}

QList<Comment> DisplayedComments::commentsOfPage(int page) const
{
    const auto range = topic_pages::pageRange(page, count());
    // The range's first index and size cut the page out of the displayed list; positionsOfPage
    // cuts the same range from the positions.
    return _displayed.mid(range.first, range.size());
}

QList<int> DisplayedComments::positionsOfPage(int page) const
{
    const auto range = topic_pages::pageRange(page, count());
    return _positions.mid(range.first, range.size());
}

std::optional<qint64> DisplayedComments::noOnPage(int page, int item) const
{
    const auto range = topic_pages::pageRange(page, count());
    // An item outside the page's range answers none rather than reading past it.
    if (item < 0 || item >= range.size())
        return std::nullopt;
    return _displayed.at(range.first + item).no;
}

std::optional<qint64> DisplayedComments::_ruleOf(qint64 no) const
{
    // A miss is cached too (as none), so an unmatched comment is not matched again.
    if (const auto cached = _ruleByNo.constFind(no); cached != _ruleByNo.constEnd())
        return *cached;
    std::optional<qint64> rule;
    // A number not held in the copy gets no rule, and that is cached as well.
    if (const Comment *comment = _commentOf(no))
        rule = _rules->matcher().matchComment(*comment);
    _ruleByNo.insert(no, rule);
    return rule;
}

const Comment *DisplayedComments::_commentOf(qint64 no) const
{
    // The controller keeps its comments in number order: a binary search,
    // with no index over ten thousand comments built for the hundred shown.
    const auto it = std::lower_bound(_all.cbegin(), _all.cend(), no, [](const Comment &c, qint64 n) { return c.no < n; });
    if (it != _all.cend() && it->no == no)
        return &*it;
    // Reached only when the binary search finds nothing: a linear scan over the copy.
    for (const Comment &c : _all) // in case the order was ever broken
        if (c.no == no)
            return &c;
    return nullptr;
}

std::optional<DisplayedComments::Mute> DisplayedComments::muteOf(qint64 no) const
{
    if (!_rules)
        return std::nullopt;
    // Asked before the revisions are compared, so a revision change the matcher makes is already
    // seen below and drops the cache.
    const MuteMatcher &matcher = _rules->matcher(); // may rebuild when a rule ended
    if (_rulesRevision != _rules->revision() || _cachedAllRevision != _allRevision) {
        _ruleByNo.clear();
        _rulesRevision = _rules->revision();
        _cachedAllRevision = _allRevision;
    }
    if (!matcher.hasCommentRules())
        return std::nullopt;
    std::optional<qint64> rule = _ruleOf(no);
    // The first anchored comment, other than itself, that has a rule lends it: comment 20
    // anchoring 5 (no rule) and 9 (rule 3) is muted by rule 3.
    if (!rule && _rules->muteReplies()) {
        if (const Comment *comment = _commentOf(no))
            for (qint64 anchored : comment->anchors)
                if (anchored != no && (rule = _ruleOf(anchored)))
                    break;
    }
    if (!rule)
        return std::nullopt;
    const auto kept = _rules->rule(*rule);
    // A rule the rules no longer keep mutes nothing.
    if (!kept)
        return std::nullopt;
    // A hit is noted once per comment and rule in this view; the same comment matched by a
    // different rule is noted again.
    if (_counted.value(no) != *rule) {
        _counted.insert(no, *rule);
        _rules->noteHit(*rule);
    }
    return Mute{*rule, muterule::label(*kept)};
}

QString DisplayedComments::collapsedRule(qint64 no, CommentUserStatus status) const
{
    // Any status other than none, or an opened comment, is drawn in full without asking the rules.
    if (status != CommentUserStatus::none || isOpened(no))
        return QString();
    const auto mute = muteOf(no);
    return mute ? mute->label : QString();
}
