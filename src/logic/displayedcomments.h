#pragma once
// The comments the reading view displays: the controller's comments in order
// without the hidden ones and, under a vote filter, only those that pass it;
// where each of them sits in pages of 100. Rebuilt only when the comments
// (by revision), the filter or the hidden numbers change, so a redraw for
// anything else costs nothing.
#include "core/records.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

class MuteRules;

class DisplayedComments {
public:
    // A muted comment keeps its place (numbers, pages, anchors and counts
    // stay right); it is drawn collapsed to one line naming the rule.
    struct Mute {
        qint64 rule = 0;
        QString label; // the rule as the collapsed line names it
        bool operator==(const Mute &) const = default;
    };

    // Takes the controller's comments as of `revision`; rebuilds the list when
    // the revision, the filter or the hidden numbers changed since the last
    // update. True when it rebuilt.
    bool update(const QList<Comment> &all, quint64 revision);

    CommentFilterLevel filter() const { return _filter; }
    void setFilter(CommentFilterLevel level);
    const QSet<qint64> &hiddenNos() const { return _hidden; }
    void setHiddenNos(QSet<qint64> nos);
    void hide(qint64 no);

    const QList<Comment> &comments() const { return _displayed; }
    // Positions in the controller's list of the displayed comments.
    const QList<int> &positions() const { return _positions; }
    int count() const { return int(_displayed.size()); }
    bool isEmpty() const { return _displayed.isEmpty(); }

    int pageCount() const;
    // Index in the displayed list of the comment numbered `no`; none when it
    // is not displayed (hidden, filtered out, not held).
    std::optional<int> indexOfNo(qint64 no) const;
    // The page the comment numbered `no` is displayed on.
    std::optional<int> pageOfNo(qint64 no) const;
    // The first displayed comment of a page: kept in sight across a filter change.
    std::optional<qint64> firstNoOfPage(int page) const;
    QList<Comment> commentsOfPage(int page) const;
    QList<int> positionsOfPage(int page) const;
    // The number of the `item`-th comment of a page; none past its end.
    std::optional<qint64> noOnPage(int page, int item) const;

    // The rules asked (none: nothing is muted). Not owned.
    void setMuteRules(MuteRules *rules) { _rules = rules; }
    // The rule that mutes the comment numbered `no` among the comments last
    // given, asked when the comment is first shown and kept until the rules
    // or the comments change. With the rules' replies switch on, a comment
    // anchoring a comment muted by a rule is muted by that rule too.
    std::optional<Mute> muteOf(qint64 no) const;
    // The rule a comment is drawn collapsed by: muted, not opened, and not
    // the reader's own clip (a clip is never hidden). Empty: drawn in full.
    QString collapsedRule(qint64 no, CommentUserStatus status) const;
    // A muted comment the reader opened shows in full in this view.
    bool isOpened(qint64 no) const { return _opened.contains(no); }
    void open(qint64 no) { _opened.insert(no); }

private:
    std::optional<qint64> _ruleOf(qint64 no) const;
    const Comment *_commentOf(qint64 no) const;

    struct Key {
        quint64 revision;
        CommentFilterLevel filter;
        quint64 hiddenChanges;
        bool operator==(const Key &) const = default;
    };
    CommentFilterLevel _filter = CommentFilterLevel::all;
    QSet<qint64> _hidden;
    quint64 _hiddenChanges = 0;
    QList<int> _positions;
    QList<Comment> _displayed;
    std::optional<Key> _key; // what the list was built from

    MuteRules *_rules = nullptr;
    QList<Comment> _all; // shared with the controller's list
    quint64 _allRevision = 0;
    QSet<qint64> _opened;
    // Asked lazily, per comment shown: a page costs a hundred matches
    // whatever the topic's length. Dropped when the rules or comments change.
    mutable QHash<qint64, std::optional<qint64>> _ruleByNo;
    mutable quint64 _rulesRevision = 0;
    mutable quint64 _cachedAllRevision = 0;
    // Comments whose hiding was counted for a rule in this view.
    mutable QHash<qint64, qint64> _counted;
};
