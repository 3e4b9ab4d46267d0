/*
 * Filters, orders and dates the clips, and keeps the cards the reader chose. shownClips filters by
 * label, then by query words against normalised text cached by clip key, and sorts by posting time
 * when asked. ClipSelection stores chosen keys, a current card and an anchor; selectedIn and
 * retain line them up with the list of shown keys.
 */
#include "logic/clipcollection.h"

#include "core/archivetext.h"
#include "core/postedat.h"

#include <algorithm>

namespace clips {

QString allLabelsName() { return QStringLiteral("すべて"); }

qint64 defaultLabelId(const QList<ClipLabelItem> &labels)
{
    // Any label other than the unclassified one (0) and the my-comment label counts as the
    // reader's own; with only those two, the screen opens on 0.
    for (const ClipLabelItem &l : labels)
        if (l.id != 0 && l.name != myCommentLabelName())
            return allLabelsId;
    return 0;
}

QString orderKey(ClipOrder order) { return order == ClipOrder::posted ? QStringLiteral("posted") : QStringLiteral("clipped"); }

ClipOrder orderFromKey(const QString &key) { return key == QLatin1String("posted") ? ClipOrder::posted : ClipOrder::clipped; }

QString orderName(ClipOrder order)
{
    return order == ClipOrder::posted ? QStringLiteral("投稿順") : QStringLiteral("クリップ順");
}

QString filterText(const ClipItem &clip)
{
    // Separated by a line break: the words of a query hold no white space,
    // so no match runs from one field into the next.
    QString all;
    // The +2 is room for the two line breaks.
    all.reserve(clip.topicTitle.size() + clip.body.size() + (clip.memo ? clip.memo->size() : 0) + 2);
    all += clip.topicTitle;
    all += QLatin1Char('\n');
    all += clip.body;
    all += QLatin1Char('\n');
    // Without a memo the last field is empty, and both separators are still in place.
    if (clip.memo)
        all += *clip.memo;
    return archivetext::normalise(all);
}

std::optional<QDateTime> postedTimeOf(const ClipItem &clip)
{
    // A blank posting text gives no time, and such a clip sorts last.
    if (clip.postedAt.trimmed().isEmpty())
        return std::nullopt;
    // Relative posting texts are resolved against the clip time, or against now when there is no
    // clip time.
    return resolvePostedAt(clip.postedAt, clip.clipDate.value_or(QDateTime::currentDateTime()));
}

QList<ClipItem> shownClips(const QList<ClipItem> &clips, const ShownClipsQuery &query, QHash<QString, QString> &haystacks)
{
    QList<ClipItem> out;
    for (const ClipItem &c : clips) {
        // allLabelsId lets every label through.
        if (query.labelId != allLabelsId && c.labelId != query.labelId)
            continue;
        if (!query.words.isEmpty()) {
            // Each key's text is normalised on its first lookup only; later calls read the cached
            // entry. Nothing is cached while the query has no words.
            const QString key = clipKey(c);
            auto it = haystacks.constFind(key);
            if (it == haystacks.constEnd())
                it = haystacks.insert(key, filterText(c));
            if (!archivetext::containsAll(*it, query.words))
                continue;
        }
        out.append(c);
    }
    if (query.order == ClipOrder::posted) {
        // Newest post first; a clip without a posting time last, in clip order.
        QList<std::pair<qint64, qsizetype>> keys;
        keys.reserve(out.size());
        for (qsizetype i = 0; i < out.size(); ++i) {
            const std::optional<QDateTime> t = postedTimeOf(out.at(i));
            keys.append({t ? t->toSecsSinceEpoch() : std::numeric_limits<qint64>::min(), i});
        }
        std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        QList<ClipItem> sorted;
        sorted.reserve(out.size());
        for (const auto &k : std::as_const(keys))
            sorted.append(std::move(out[k.second]));
        out = std::move(sorted);
    }
    return out;
}

QString clipDateText(const ClipItem &clip, const QDateTime &now)
{
    if (!clip.clipDate)
        return QString();
    const QDateTime at = clip.clipDate->toLocalTime();
    // Both times are converted to local time before the years are compared.
    const bool thisYear = at.date().year() == now.toLocalTime().date().year();
    return QStringLiteral("クリップ ") + at.toString(thisYear ? QStringLiteral("M/d HH:mm") : QStringLiteral("yyyy/M/d"));
}

} // namespace clips

QStringList ClipSelection::selectedIn(const QStringList &shown) const
{
    QStringList out;
    for (const QString &k : shown)
        if (_selected.contains(k))
            out.append(k);
    return out;
}

void ClipSelection::toggle(const QString &key)
{
    // remove returns false when the key was not chosen, and then it is inserted: a toggle.
    if (!_selected.remove(key))
        _selected.insert(key);
    _current = key;
    _anchor = key;
}

void ClipSelection::setCurrent(const QString &key, bool keepAnchor)
{
    _current = key;
    // keepAnchor has no effect while there is no anchor, so a later range always has a start.
    if (!keepAnchor || _anchor.isEmpty())
        _anchor = key;
}

void ClipSelection::extendTo(const QString &key, const QStringList &shown, bool add)
{
    // A key not in `shown` leaves everything unchanged.
    const qsizetype to = shown.indexOf(key);
    if (to < 0)
        return;
    // An empty anchor, or one not shown, starts the range at `key`, which becomes the anchor.
    // Example: shown a,b,c,d, anchor b, key d, add false: the chosen set becomes b,c,d.
    qsizetype from = _anchor.isEmpty() ? -1 : shown.indexOf(_anchor);
    if (from < 0) {
        from = to;
        _anchor = key;
    }
    if (!add)
        _selected.clear();
    // Both ends are included, whichever of them comes first in `shown`.
    for (qsizetype i = std::min(from, to); i <= std::max(from, to); ++i)
        _selected.insert(shown.at(i));
    // The anchor stays, so a second Shift+click reshapes the range.
    _current = key;
}

void ClipSelection::selectAll(const QStringList &shown)
{
    // Adds to what is already chosen; keys outside `shown` stay chosen, and current and anchor do
    // not move.
    for (const QString &k : shown)
        _selected.insert(k);
}

void ClipSelection::clear()
{
    _selected.clear();
}

void ClipSelection::retain(const QStringList &shown)
{
    const QSet<QString> keep(shown.cbegin(), shown.cend());
    _selected.intersect(keep);
    // A current card or anchor that is no longer shown is cleared, so the next extendTo starts
    // from the clicked card.
    if (!keep.contains(_current))
        _current.clear();
    if (!keep.contains(_anchor))
        _anchor.clear();
}
