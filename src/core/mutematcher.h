#pragma once
// Which rule, if any, hides a comment or a topic title. Built once per change
// of the rules (and when one ends), then asked per comment shown.
//
// Every 語句 rule goes into one automaton over the normalised text (NFKC and
// case folding, as the archive search normalises), so two hundred rules cost
// one pass. 名前 rules are one hash look-up. Regular expressions run one by
// one with a bound: PCRE2 stops a match after `regexMatchLimit` steps (a
// tenth of its default, a few milliseconds of a catastrophic pattern here),
// and a match stopped so, or an evaluation that used more than
// `regexBudgetNs` of the thread's processor time, marks the rule as tripped:
// it is not run again, and whoever owns the rules switches it off. Processor time, not wall time, so a thread put to sleep by a busy
// machine never trips a harmless pattern.
#include "core/muterule.h"
#include "core/records.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>

#include <functional>
#include <optional>
#include <vector>

class MuteMatcher {
public:
    static constexpr qint64 regexBudgetNs = 10'000'000;
    static constexpr int regexMatchLimit = 1'000'000;

    MuteMatcher() = default;
    // The active rules of `rules` at `now`.
    MuteMatcher(const QList<MuteRule> &rules, const QDateTime &now);

    bool hasCommentRules() const { return _commentRules; }
    bool hasTitleRules() const { return _titleRules; }

    // The id of a rule that hides the comment (body and name), if any.
    std::optional<qint64> matchComment(const Comment &comment) const;
    // The id of a rule that hides a topic of this title, if any.
    std::optional<qint64> matchTitle(QStringView title) const;

    // The earliest end among the rules applied: the matcher is stale from then on.
    std::optional<QDateTime> nextEnd() const { return _nextEnd; }

    // Called (once per rule) when a regular expression used up its budget.
    std::function<void(qint64 ruleId)> onTripped;
    // The processor time of the calling thread in ns; tests inject their own.
    std::function<qint64()> cpuClock;

private:
    struct Automaton {
        struct Node {
            QHash<char16_t, int> next;
            int fail = 0;
            qint64 rule = 0; // a rule ending here or at a suffix; 0: none
        };
        std::vector<Node> nodes;
        void add(const QString &word, qint64 rule);
        void finish();
        bool isEmpty() const { return nodes.size() <= 1; }
        std::optional<qint64> find(QStringView normalised) const;
    };
    struct Pattern {
        qint64 rule = 0;
        QRegularExpression re;
        bool comments = false;
        bool titles = false;
        mutable bool tripped = false;
    };

    std::optional<qint64> _matchPatterns(QStringView text, bool comments) const;
    qint64 _now() const;

    Automaton _commentPhrases;
    Automaton _titlePhrases;
    QHash<QString, qint64> _names;
    std::vector<Pattern> _patterns;
    bool _commentRules = false;
    bool _titleRules = false;
    std::optional<QDateTime> _nextEnd;
};
