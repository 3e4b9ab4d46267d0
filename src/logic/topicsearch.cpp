#include "logic/topicsearch.h"

#include <algorithm>

namespace topic_search {

std::optional<qint64> numberInText(const QString &text)
{
    const QString n = text.normalized(QString::NormalizationForm_KC);
    if (n.isEmpty() || n.size() > 18)
        return std::nullopt;
    for (QChar c : n)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    if (n.size() > 1 && n.front() == u'0')
        return std::nullopt;
    return n.toLongLong();
}

Matcher::Matcher(const QString &text) : _text(text), _no(numberInText(text))
{
    // A text without letters that have case (kana, kanji, digits) matches
    // the same either way; the exact search is the faster one.
    const bool cased = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.toLower() != c || c.toUpper() != c || c.toCaseFolded() != c;
    });
    if (!cased)
        _case = Qt::CaseSensitive;
}

bool Matcher::matches(const Comment &comment) const
{
    if (_text.isEmpty())
        return false;
    // Qt's case-insensitive search folds case without building a lower-cased
    // copy of every body: the search runs on every keystroke.
    return (_no && comment.no == *_no) || comment.body.contains(_text, _case);
}

QList<int> matchingPositions(const QList<Comment> &comments, const QString &text)
{
    QList<int> positions;
    const Matcher matcher(text);
    if (matcher.isEmpty())
        return positions;
    for (int i = 0; i < comments.size(); ++i)
        if (matcher.matches(comments.at(i)))
            positions.append(i);
    return positions;
}

Hits hitsFor(const QList<Comment> &comments, const QString &text)
{
    Hits hits;
    hits.query = text.trimmed();
    if (hits.query.isEmpty())
        return hits;
    const Matcher matcher(hits.query);
    for (const Comment &c : comments)
        if (matcher.matches(c))
            hits.numbers.append(c.no);
    return hits;
}

int steppedHitIndex(int current, int count, int step)
{
    if (count <= 0)
        return -1;
    if (current < 0)
        return step < 1 ? count - 1 : 0;
    return ((current + step) % count + count) % count;
}

int keptHitIndex(int current, const QString &oldQuery, const QString &newQuery, int hitCount)
{
    if (newQuery != oldQuery || current >= hitCount)
        return -1;
    return current;
}

} // namespace topic_search
