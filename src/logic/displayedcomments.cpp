#include "logic/displayedcomments.h"

#include "logic/commentfilters.h"
#include "logic/topicpages.h"

bool DisplayedComments::update(const QList<Comment> &all, quint64 revision)
{
    const Key key{revision, _filter, _hiddenChanges};
    if (_key && *_key == key)
        return false;
    _key = key;
    _positions = comment_filters::displayedPositions(all, _hidden, _filter);
    _displayed.clear();
    _displayed.reserve(_positions.size());
    for (int pos : std::as_const(_positions))
        _displayed.append(all.at(pos));
    return true;
}

void DisplayedComments::setFilter(CommentFilterLevel level) { _filter = level; }

void DisplayedComments::setHiddenNos(QSet<int> nos)
{
    _hidden = std::move(nos);
    ++_hiddenChanges;
}

void DisplayedComments::hide(int no)
{
    if (_hidden.contains(no))
        return;
    _hidden.insert(no);
    ++_hiddenChanges;
}

int DisplayedComments::pageCount() const { return topic_pages::pageCount(count()); }

std::optional<int> DisplayedComments::indexOfNo(int no) const
{
    for (qsizetype i = 0; i < _displayed.size(); ++i)
        if (_displayed.at(i).no == no)
            return int(i);
    return std::nullopt;
}

std::optional<int> DisplayedComments::pageOfNo(int no) const
{
    if (const auto index = indexOfNo(no))
        return topic_pages::pageOfIndex(*index);
    return std::nullopt;
}

std::optional<int> DisplayedComments::firstNoOfPage(int page) const
{
    return noOnPage(page, 0);
}

QList<Comment> DisplayedComments::commentsOfPage(int page) const
{
    const auto range = topic_pages::pageRange(page, count());
    return _displayed.mid(range.first, range.size());
}

QList<int> DisplayedComments::positionsOfPage(int page) const
{
    const auto range = topic_pages::pageRange(page, count());
    return _positions.mid(range.first, range.size());
}

std::optional<int> DisplayedComments::noOnPage(int page, int item) const
{
    const auto range = topic_pages::pageRange(page, count());
    if (item < 0 || item >= range.size())
        return std::nullopt;
    return _displayed.at(range.first + item).no;
}
