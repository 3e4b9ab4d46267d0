#pragma once
// The clips as a collection: the すべて chip, the filter over the shown
// clips, their order, and which cards the reader has chosen.
#include "logic/clipitem.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace clips {

// The chip that shows the clips of every label. Never a stored label's id
// (stored ids start at 1, the unclassified label is 0).
inline constexpr qint64 allLabelsId = -1;
QString allLabelsName(); // "すべて"

// The chip the screen opens on: with labels of the reader's own, すべて (a
// reader who sorted the clips away from 未分類 finds it empty); without any,
// 未分類, where every clip is.
qint64 defaultLabelId(const QList<ClipLabelItem> &labels);

enum class ClipOrder { clipped, posted };
// The preference's text ("clipped", "posted"); anything else reads as clipped.
QString orderKey(ClipOrder order);
ClipOrder orderFromKey(const QString &key);
QString orderName(ClipOrder order); // "クリップ順", "投稿順"

// What the filter looks through, normalised as the archive search
// normalises (width, case and kana forms meet): topic title, body and memo.
QString filterText(const ClipItem &clip);

// The clips shown under a chip, filtered and ordered. `haystacks` holds the
// filterText of each clip by clipKey; missing entries are filled in, so the
// next keystroke reads them instead of normalising 5,000 bodies again.
struct ShownClipsQuery {
    qint64 labelId = 0;      // allLabelsId: every label
    QStringList words;       // from archivetext::parseQuery; empty: no filter
    ClipOrder order = ClipOrder::clipped;
};
// `clips` come newest clip first (the store's order).
QList<ClipItem> shownClips(const QList<ClipItem> &clips, const ShownClipsQuery &query, QHash<QString, QString> &haystacks);

// The posting time a clip is ordered by: a relative text counted back from
// the moment it was clipped (fetched no later).
std::optional<QDateTime> postedTimeOf(const ClipItem &clip);

// When the clip was made, for the card: "クリップ 3/9 10:00" in the year of
// `now`, "クリップ 2024/12/1" before it; empty without a clip time.
QString clipDateText(const ClipItem &clip, const QDateTime &now = QDateTime::currentDateTime());

} // namespace clips

// Which cards the reader chose, by clipKey: the chosen set, a current card
// (the last one clicked) and the anchor a range is drawn from (the last card
// toggled or made current on its own), as a file list keeps them.
class ClipSelection {
public:
    bool isEmpty() const { return _selected.isEmpty(); }
    qsizetype count() const { return _selected.size(); }
    bool contains(const QString &key) const { return _selected.contains(key); }
    QString current() const { return _current; }
    QString anchor() const { return _anchor; }
    // The chosen keys in the order `shown` gives.
    QStringList selectedIn(const QStringList &shown) const;

    // Ctrl+click: adds or takes away the card; it becomes current and the anchor.
    void toggle(const QString &key);
    // Shift+click: the cards from the anchor to `key` in `shown` order,
    // instead of the chosen ones (added to them when `add`, Ctrl+Shift);
    // `key` becomes current, the anchor stays. Without an anchor shown, only `key`.
    void extendTo(const QString &key, const QStringList &shown, bool add);
    void selectAll(const QStringList &shown);
    // Moves the current card without choosing; it becomes the anchor unless
    // `keepAnchor` (a range being drawn).
    void setCurrent(const QString &key, bool keepAnchor = false);
    void clear();
    // Forgets chosen cards no longer shown (another chip, the filter, a
    // removal): an action never reaches a card the reader cannot see.
    void retain(const QStringList &shown);

private:
    QString _current;
    QString _anchor;
    QSet<QString> _selected;
};
