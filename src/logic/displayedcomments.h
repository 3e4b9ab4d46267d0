#pragma once
// The comments the reading view displays: the controller's comments in order
// without the hidden ones and, under a vote filter, only those that pass it;
// where each of them sits in pages of 100. Rebuilt only when the comments
// (by revision), the filter or the hidden numbers change, so a redraw for
// anything else costs nothing.
#include "core/records.h"

#include <QList>
#include <QSet>

#include <optional>

class DisplayedComments {
public:
    // Takes the controller's comments as of `revision`; rebuilds the list when
    // the revision, the filter or the hidden numbers changed since the last
    // update. True when it rebuilt.
    bool update(const QList<Comment> &all, quint64 revision);

    CommentFilterLevel filter() const { return _filter; }
    void setFilter(CommentFilterLevel level);
    const QSet<int> &hiddenNos() const { return _hidden; }
    void setHiddenNos(QSet<int> nos);
    void hide(int no);

    const QList<Comment> &comments() const { return _displayed; }
    // Positions in the controller's list of the displayed comments.
    const QList<int> &positions() const { return _positions; }
    int count() const { return int(_displayed.size()); }
    bool isEmpty() const { return _displayed.isEmpty(); }

    int pageCount() const;
    // Index in the displayed list of the comment numbered `no`; none when it
    // is not displayed (hidden, filtered out, not held).
    std::optional<int> indexOfNo(int no) const;
    // The page the comment numbered `no` is displayed on.
    std::optional<int> pageOfNo(int no) const;
    // The first displayed comment of a page: kept in sight across a filter change.
    std::optional<int> firstNoOfPage(int page) const;
    QList<Comment> commentsOfPage(int page) const;
    QList<int> positionsOfPage(int page) const;
    // The number of the `item`-th comment of a page; none past its end.
    std::optional<int> noOnPage(int page, int item) const;

private:
    struct Key {
        quint64 revision;
        CommentFilterLevel filter;
        quint64 hiddenChanges;
        bool operator==(const Key &) const = default;
    };
    CommentFilterLevel _filter = CommentFilterLevel::all;
    QSet<int> _hidden;
    quint64 _hiddenChanges = 0;
    QList<int> _positions;
    QList<Comment> _displayed;
    std::optional<Key> _key; // what the list was built from
};
