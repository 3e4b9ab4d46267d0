/*
 * Decides which mute rule, if any, hides a comment or a title. The constructor sorts the active
 * rules into three mechanisms: phrase rules into two tries with failure links (one for comments,
 * one for titles) over normalised text, name rules into a hash from trimmed name to rule id,
 * regular expressions into a list compiled with a lowered PCRE2 match limit. matchComment tries
 * names, then phrases, then patterns and returns the first rule id found; matchTitle skips names.
 * A pattern that hits the limit or overruns its processor-time budget is marked tripped through a
 * mutable flag and reported once through onTripped, so a const matcher still changes between
 * calls.
 */
#include "core/mutematcher.h"

#include "core/archivetext.h"

#include <QElapsedTimer>

#include <deque>

#if defined(Q_OS_UNIX)
#include <time.h>
#endif

namespace {

// Thread processor time where clock_gettime supports it; otherwise wall time on one shared timer
// started at the first call, which also counts time the thread spends asleep.
qint64 threadCpuNs()
{
#if defined(Q_OS_UNIX) && defined(CLOCK_THREAD_CPUTIME_ID)
    timespec ts{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) == 0)
        return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
#endif
    static QElapsedTimer wall;
    if (!wall.isValid())
        wall.start();
    return wall.nsecsElapsed();
}

} // namespace

// Walks the trie one UTF-16 unit at a time, creating nodes as needed; node 0 is the root, created
// on first use. An empty word would put a rule on the root, which find would report after any
// character.
void MuteMatcher::Automaton::add(const QString &word, qint64 rule)
{
    if (word.isEmpty())
        return;
    if (nodes.empty())
        nodes.emplace_back();
    int at = 0;
    for (const QChar c : word) {
        const auto found = nodes[size_t(at)].next.constFind(c.unicode());
        if (found != nodes[size_t(at)].next.constEnd()) {
            at = *found;
            continue;
        }
        nodes.emplace_back();
        const int created = int(nodes.size()) - 1;
        nodes[size_t(at)].next.insert(c.unicode(), created);
        at = created;
    }
    // The first rule added for a word keeps the node; a later rule with the same normalised text
    // is never reported.
    if (!nodes[size_t(at)].rule)
        nodes[size_t(at)].rule = rule;
}

void MuteMatcher::Automaton::finish()
{
    if (nodes.empty())
        return;
    // Breadth first, so every failure link points at a finished node.
    std::deque<int> queue;
    // The root's children keep failure link 0 and seed the breadth-first walk.
    for (const int child : std::as_const(nodes[0].next))
        queue.push_back(child);
    while (!queue.empty()) {
        const int at = queue.front();
        queue.pop_front();
        for (auto it = nodes[size_t(at)].next.constBegin(); it != nodes[size_t(at)].next.constEnd(); ++it) {
            const char16_t c = it.key();
            const int child = it.value();
            // Follows the parent's failure chain until a node has an edge on c or the root is
            // reached; that edge's target is the child's longest proper suffix in the trie.
            int fail = nodes[size_t(at)].fail;
            while (fail != 0 && !nodes[size_t(fail)].next.contains(c))
                fail = nodes[size_t(fail)].fail;
            const int target = nodes[size_t(fail)].next.value(c, 0);
            nodes[size_t(child)].fail = target == child ? 0 : target;
            // Inherits the suffix's rule, so find needs no walk along the chain. Example: words
            // "abc" and "b" make node "ab" fail to "b" and take its rule, so "xab" reports the
            // rule of "b".
            if (!nodes[size_t(child)].rule)
                nodes[size_t(child)].rule = nodes[size_t(nodes[size_t(child)].fail)].rule;
            queue.push_back(child);
        }
    }
}

// Returns the rule at the first position where any word ends; a character with no edge from the
// root is skipped. The text must be normalised as the words were.
std::optional<qint64> MuteMatcher::Automaton::find(QStringView normalised) const
{
    if (isEmpty())
        return std::nullopt;
    int at = 0;
    for (const QChar c : normalised) {
        for (;;) {
            const auto found = nodes[size_t(at)].next.constFind(c.unicode());
            if (found != nodes[size_t(at)].next.constEnd()) {
                at = *found;
                break;
            }
            if (at == 0)
                break;
            at = nodes[size_t(at)].fail;
        }
        // Relies on rule ids being non-zero, since 0 marks a node without a rule.
        if (nodes[size_t(at)].rule)
            return nodes[size_t(at)].rule;
    }
    return std::nullopt;
}

MuteMatcher::MuteMatcher(const QList<MuteRule> &rules, const QDateTime &now)
{
    for (const MuteRule &rule : rules) {
        // The earliest end among enabled rules not yet ended; e.g. at 9:00, rules ending 10:00 and
        // 12:00 give 10:00.
        if (rule.endsAt && !rule.hasEnded(now) && rule.enabled && (!_nextEnd || *rule.endsAt < *_nextEnd))
            _nextEnd = *rule.endsAt;
        // Skipped rules set neither flag, so with none left matchComment and matchTitle return at
        // once.
        if (!rule.isActive(now) || rule.text.trimmed().isEmpty())
            continue;
        const bool comments = rule.appliesToComments();
        const bool titles = rule.appliesToTitles();
        _commentRules = _commentRules || comments;
        _titleRules = _titleRules || titles;
        switch (rule.kind) {
        case MuteKind::phrase: {
            // Trimmed then normalised, as matchComment and matchTitle normalise the text they
            // search.
            const QString word = archivetext::normalise(rule.text.trimmed());
            if (comments)
                _commentPhrases.add(word, rule.id);
            if (titles)
                _titlePhrases.add(word, rule.id);
            break;
        }
        case MuteKind::name:
            // Trimmed but otherwise exact and case-sensitive; names are stored whatever the target
            // and read only by matchComment.
            if (!_names.contains(rule.text.trimmed()))
                _names.insert(rule.text.trimmed(), rule.id);
            break;
        case MuteKind::regex: {
            // Checked without the prefix first, so an invalid pattern is skipped silently; this
            // `continue` moves on to the next rule.
            QRegularExpression re(rule.text, QRegularExpression::UseUnicodePropertiesOption);
            if (!re.isValid())
                continue;
            // The same pattern under a tenth of PCRE2's default match limit
            // (a leading verb can only lower it): a runaway match gives up
            // after a few milliseconds instead of 25-40, and says so.
            re.setPattern(QStringLiteral("(*LIMIT_MATCH=%1)").arg(regexMatchLimit) + rule.text);
            if (!re.isValid())
                continue;
            // Compiles now, so compilation never counts against a match's processor-time budget.
            re.optimize();
            _patterns.push_back({rule.id, std::move(re), comments, titles});
            break;
        }
        }
    }
    // Must follow every add: nodes added afterwards would lack failure links.
    _commentPhrases.finish();
    _titlePhrases.finish();
}

qint64 MuteMatcher::_now() const { return cpuClock ? cpuClock() : threadCpuNs(); }

std::optional<qint64> MuteMatcher::_matchPatterns(QStringView text, bool comments) const
{
    for (const Pattern &pattern : _patterns) {
        // Patterns run in rule order, skipping tripped ones and those not aimed at this kind of
        // text; the first hit wins.
        if (pattern.tripped || !(comments ? pattern.comments : pattern.titles))
            continue;
        const qint64 start = _now();
        const QRegularExpressionMatch match = pattern.re.match(text);
        const bool hit = match.hasMatch();
        // An invalid match is PCRE2 giving up at its limit.
        if (!match.isValid() || _now() - start > regexBudgetNs) {
            // A pattern this slow may have been stopped short by the match
            // limit: its answer is not trusted, and it is not run again.
            pattern.tripped = true;
            if (onTripped)
                onTripped(pattern.rule);
            continue;
        }
        if (hit)
            return pattern.rule;
    }
    return std::nullopt;
}

std::optional<qint64> MuteMatcher::matchComment(const Comment &comment) const
{
    if (!_commentRules)
        return std::nullopt;
    // Names first (one hash look-up on the trimmed name), then the phrase automaton over the
    // normalised body, then patterns on the raw body.
    if (!_names.isEmpty())
        if (const auto found = _names.constFind(comment.name.trimmed()); found != _names.constEnd())
            return *found;
    if (!_commentPhrases.isEmpty())
        if (const auto rule = _commentPhrases.find(archivetext::normalise(comment.body)))
            return rule;
    return _matchPatterns(comment.body, true);
}

std::optional<qint64> MuteMatcher::matchTitle(QStringView title) const
{
    // Titles have no name rules: only phrases, then patterns, are tried.
    if (!_titleRules)
        return std::nullopt;
    if (!_titlePhrases.isEmpty())
        if (const auto rule = _titlePhrases.find(archivetext::normalise(title)))
            return rule;
    return _matchPatterns(title, false);
}
